#pragma once

// Plain Xlib for the test programs that take part in X11 selections themselves, without Qt's
// clipboard: an owner of raw targets and a clipboard manager.

#include <poll.h>

#include <QByteArray>
#include <QList>
#include <chrono>
#include <functional>

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace velto::test::xselection {

inline Atom atom(Display* display, const char* name) {
  return XInternAtom(display, name, False);
}

// The server's time now, from a change of one of the window's properties: ICCCM wants selections
// owned from a real time, not CurrentTime.
inline Time serverTime(Display* display, Window window) {
  XSelectInput(display, window, PropertyChangeMask);
  XChangeProperty(display, window, atom(display, "VELTO_TIME"), XA_STRING, 8, PropModeAppend,
                  nullptr, 0);
  XEvent event;
  XWindowEvent(display, window, PropertyChangeMask, &event);
  return event.xproperty.time;
}

// Waits up to the timeout for an event that `pick` chooses; the others stay queued.
inline bool waitForEvent(Display* display, XEvent& event,
                         const std::function<bool(const XEvent&)>& pick,
                         std::chrono::milliseconds timeout) {
  const auto predicate = [](Display*, XEvent* candidate, XPointer chooser) -> Bool {
    return (*reinterpret_cast<const std::function<bool(const XEvent&)>*>(chooser))(*candidate);
  };
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (XCheckIfEvent(
            display, &event, predicate,
            reinterpret_cast<XPointer>(const_cast<std::function<bool(const XEvent&)>*>(&pick)))) {
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left.count()));
  }
}

// Answers a request: on the property it named (an old client names none and means the target),
// or refused when `property` is None.
inline void reply(Display* display, const XSelectionRequestEvent& request, Atom property) {
  XEvent notify{};
  notify.xselection.type = SelectionNotify;
  notify.xselection.requestor = request.requestor;
  notify.xselection.selection = request.selection;
  notify.xselection.target = request.target;
  notify.xselection.property = property;
  notify.xselection.time = request.time;
  XSendEvent(display, request.requestor, False, NoEventMask, &notify);
  XFlush(display);
}

inline Atom replyProperty(const XSelectionRequestEvent& request) {
  return request.property == None ? request.target : request.property;
}

inline void replyBytes(Display* display, const XSelectionRequestEvent& request, Atom type,
                       const QByteArray& bytes) {
  const Atom property = replyProperty(request);
  XChangeProperty(display, request.requestor, property, type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(bytes.constData()),
                  static_cast<int>(bytes.size()));
  reply(display, request, property);
}

// 32-bit items (atoms, a time): Xlib takes them as longs.
inline void replyLongs(Display* display, const XSelectionRequestEvent& request, Atom type,
                       const QList<unsigned long>& items) {
  const Atom property = replyProperty(request);
  XChangeProperty(display, request.requestor, property, type, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(items.constData()),
                  static_cast<int>(items.size()));
  reply(display, request, property);
}

}  // namespace velto::test::xselection
