#pragma once

// Shared plumbing of the X11 implementations, for their .cpp files only. Include it after every
// Qt header: Xlib defines macros (None, Bool, Status, KeyPress, ...) that clash with Qt's names.

#include <QByteArray>
#include <QList>
#include <optional>

// After the Qt headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace velto::x11 {

// Qt's own connection to the X server; nullptr when Qt does not run on X11.
Display* qtDisplay();
// The same connection as xcb sees it, the form of the events Qt's native event filters get.
xcb_connection_t* qtConnection();

Atom atom(Display* display, const char* name);

// The 32-bit items of a window's property of the given type (AnyPropertyType for any); nothing
// when the window lacks it or is gone.
std::optional<QList<unsigned long>> longProperty(Display* display, Window window, Atom property,
                                                 Atom type);
// The bytes of an 8-bit property; nothing when the window lacks it or is gone.
std::optional<QByteArray> byteProperty(Display* display, Window window, Atom property, Atom type);

// The process of the client that made `resource` (any id of its, a window say), as the X server
// knows it from the X-Resource extension; nothing for a client that has gone or connects from
// another machine, or a server without the extension.
std::optional<qint64> clientProcess(xcb_connection_t* connection, quint32 resource);

// The window that the window manager's _NET_SUPPORTING_WM_CHECK names, when one runs and the
// property is not left over from a window manager that has gone.
std::optional<Window> windowManagerCheckWindow(Display* display);

// While alive, X errors are recorded instead of reaching the previous handler: windows of other
// applications may vanish between any two requests, and Xlib's default handler ends the
// program. Only the errors of requests that have an answer come here: Qt owns the connection's
// event queue, and the errors of the others reach Qt's log instead.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits until the server has handled every request so far; whether any of them failed.
  bool failed();

 private:
  static int record(Display* display, XErrorEvent* error);

  Display* display_;
  unsigned long firstRequest_;
  unsigned long syncedBefore_ = 0;  // the requests before this one have been answered
  bool failed_ = false;
  ErrorTrap* outer_;
  int (*previousHandler_)(Display*, XErrorEvent*);
};

}  // namespace velto::x11
