#include "platform/x11/X11WindowPlacement.h"

#include <QByteArray>
#include <QWindow>
#include <initializer_list>

// After the Qt headers: it brings Xlib, whose macros clash with Qt's names.
#include "platform/x11/X11Connection.h"

namespace velto {

namespace {

constexpr unsigned long kAllDesktops = 0xFFFFFFFF;
constexpr long kStateAdd = 1;     // _NET_WM_STATE_ADD
constexpr long kSourcePager = 2;  // a request the user made, not a guess of the application

void sendToWindowManager(Display* display, Window window, Atom message,
                         std::initializer_list<long> data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = message;
  event.xclient.format = 32;
  int index = 0;
  for (const long item : data)
    event.xclient.data.l[index++] = item;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

}  // namespace

bool X11WindowPlacement::setOnAllDesktops(QWindow* qwindow) {
  Display* display = x11::qtDisplay();
  if (!display || !qwindow) return false;
  const auto window = static_cast<Window>(qwindow->winId());
  const Atom desktop = x11::atom(display, "_NET_WM_DESKTOP");
  const Atom state = x11::atom(display, "_NET_WM_STATE");
  const Atom sticky = x11::atom(display, "_NET_WM_STATE_STICKY");

  x11::ErrorTrap trap(display);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || trap.failed()) return false;
  if (attributes.map_state == IsUnmapped || !x11::windowManagerCheckWindow(display)) {
    // A window not mapped yet tells the window manager in its own properties, which it reads
    // as it maps the window. Qt keeps the states it does not set itself when it maps.
    XChangeProperty(display, window, desktop, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&kAllDesktops), 1);
    const auto states = x11::longProperty(display, window, state, XA_ATOM);
    if (!states || !states->contains(sticky)) {
      const unsigned long item = sticky;
      XChangeProperty(display, window, state, XA_ATOM, 32, PropModeAppend,
                      reinterpret_cast<const unsigned char*>(&item), 1);
    }
  } else {
    // The window manager owns the properties of a mapped window: it is asked instead.
    sendToWindowManager(display, window, desktop, {static_cast<long>(kAllDesktops), kSourcePager});
    sendToWindowManager(display, window, state,
                        {kStateAdd, static_cast<long>(sticky), 0, kSourcePager});
  }
  XFlush(display);
  return !trap.failed();
}

bool X11WindowPlacement::hasCompositor() {
  Display* display = x11::qtDisplay();
  if (!display) return false;
  const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
  return XGetSelectionOwner(display, x11::atom(display, selection.constData())) != 0;
}

}  // namespace velto
