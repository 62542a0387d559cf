/*
 * Gives the X11 code Qt's own X connection, in both its Xlib and xcb forms, and small helpers on
 * it: cached atoms, reads of window properties, a client's process from the X-Resource extension,
 * and a check that a window manager runs. ErrorTraps nest through activeTrap. Each constructor
 * installs record as Xlib's error handler and becomes the innermost trap, and its destructor
 * syncs, then restores the previous handler and the outer trap. readProperty reads under a trap,
 * so a window that vanished yields nothing instead of reaching the previous handler.
 */
#include <QtGui/qguiapplication_platform.h>

#include <QGuiApplication>
#include <QHash>
#include <cstdlib>
#include <memory>

// After the Qt headers: it brings Xlib, whose macros clash with Qt's names.
#include <xcb/res.h>

#include "platform/x11/X11Connection.h"

namespace velto::x11 {

namespace {
// Only the main thread talks to the X server through Qt's display.
ErrorTrap* activeTrap = nullptr;
}  // namespace

Display* qtDisplay() {
  const auto* application =
      qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return application ? application->display() : nullptr;
}

xcb_connection_t* qtConnection() {
  const auto* application =
      qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return application ? application->connection() : nullptr;
}

// The cache is keyed by name alone, so a name's atom is the one interned on whichever display
// asked first; False makes the server create an atom that does not exist yet.
Atom atom(Display* display, const char* name) {
  static QHash<QByteArray, Atom> atoms;
  const QByteArray key(name);
  const auto found = atoms.constFind(key);
  if (found != atoms.cend()) return *found;
  const Atom interned = XInternAtom(display, name, False);
  atoms.insert(key, interned);
  return interned;
}

std::optional<qint64> clientProcess(xcb_connection_t* connection, quint32 resource) {
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_res_id);
  if (!extension || !extension->present) return std::nullopt;
  // The spec asks only for the local process id of the client that made `resource`.
  const xcb_res_client_id_spec_t spec{resource, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  const std::unique_ptr<xcb_res_query_client_ids_reply_t, decltype(&std::free)> reply(
      xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &spec),
                                     nullptr),
      &std::free);
  if (!reply) return std::nullopt;
  for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem;
       xcb_res_client_id_value_next(&ids)) {
    // A process id is one 32-bit value, so a value of any other length is passed over.
    if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
        xcb_res_client_id_value_value_length(ids.data) == 1) {
      return qint64(*xcb_res_client_id_value_value(ids.data));
    }
  }
  return std::nullopt;
}

namespace {

struct Property {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned char* data = nullptr;
  ~Property() {
    if (data) XFree(data);
  }
};

// Reads up to 1 MiB of a property; the properties read here are a few items long.
bool readProperty(Display* display, Window window, Atom property, Atom type, Property& out) {
  ErrorTrap trap(display);
  unsigned long remaining = 0;
  // The length is counted in 32-bit units: 1L << 18 is 262144 units, 1 MiB. A longer property is
  // cut there, and what remains goes unread.
  const int status = XGetWindowProperty(display, window, property, 0, 1L << 18, False, type,
                                        &out.type, &out.format, &out.items, &remaining, &out.data);
  // A type of 0 means the window lacks the property; failed() first waits for the server, so an
  // error from a vanished window is known here.
  return status == Success && !trap.failed() && out.type != 0 && out.data;
}

}  // namespace

std::optional<QList<unsigned long>> longProperty(Display* display, Window window, Atom property,
                                                 Atom type) {
  Property value;
  // A property of the asked type but a different item width counts as absent.
  if (!readProperty(display, window, property, type, value) || value.format != 32) {
    return std::nullopt;
  }
  // Xlib hands 32-bit items over as longs.
  const auto* items = reinterpret_cast<const unsigned long*>(value.data);
  return QList<unsigned long>(items, items + value.items);
}

std::optional<QByteArray> byteProperty(Display* display, Window window, Atom property, Atom type) {
  Property value;
  if (!readProperty(display, window, property, type, value) || value.format != 8) {
    return std::nullopt;
  }
  return QByteArray(reinterpret_cast<const char*>(value.data), static_cast<qsizetype>(value.items));
}

std::optional<Window> windowManagerCheckWindow(Display* display) {
  const Atom check = atom(display, "_NET_SUPPORTING_WM_CHECK");
  const auto onRoot = longProperty(display, DefaultRootWindow(display), check, XA_WINDOW);
  // A window of 0 names no window, so it reads as no window manager.
  if (!onRoot || onRoot->isEmpty() || onRoot->first() == 0) return std::nullopt;
  // A window manager that has gone leaves the root's property behind; its window is gone with
  // it or no longer names itself.
  const auto onChild = longProperty(display, onRoot->first(), check, XA_WINDOW);
  if (!onChild || onChild->isEmpty() || onChild->first() != onRoot->first()) return std::nullopt;
  return onRoot->first();
}

ErrorTrap::ErrorTrap(Display* display)
    : display_(display),
      firstRequest_(NextRequest(display)),
      outer_(activeTrap),
      previousHandler_(XSetErrorHandler(&ErrorTrap::record)) {
  activeTrap = this;
}

ErrorTrap::~ErrorTrap() {
  // Syncing only when requests went out since the last sync lets the errors of this trap's
  // requests reach record before the handler is restored.
  if (NextRequest(display_) != syncedBefore_) XSync(display_, False);
  XSetErrorHandler(previousHandler_);
  activeTrap = outer_;
}

bool ErrorTrap::failed() {
  // syncedBefore_ starts at 0, so the first call always syncs.
  if (NextRequest(display_) != syncedBefore_) {
    XSync(display_, False);
    syncedBefore_ = NextRequest(display_);
  }
  return failed_;
}

int ErrorTrap::record(Display*, XErrorEvent* error) {
  for (ErrorTrap* trap = activeTrap; trap; trap = trap->outer_) {
    // Walking outward, the first trap that began at or before the failed request's serial takes
    // the error; errors of older requests go to outer traps.
    if (error->serial >= trap->firstRequest_) {
      trap->failed_ = true;
      break;
    }
  }
  return 0;
}

}  // namespace velto::x11
