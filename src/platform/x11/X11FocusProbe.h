#pragma once

#include <memory>

#include "platform/FocusProbe.h"

namespace velto {

// The focused window as the window manager tells it (EWMH _NET_ACTIVE_WINDOW; the X input focus
// when no window manager keeps it), its process (_NET_WM_PID) and class (WM_CLASS), on Qt's own
// X connection. Windows of other applications may vanish at any moment: every request is
// guarded, and a gone window is an answer, not an error.
//
// The caret range is not read: only the accessibility bus knows it, not every toolkit puts its
// fields there, and its calls block until the other application answers.
class X11FocusProbe final : public FocusProbe {
 public:
  X11FocusProbe();
  ~X11FocusProbe() override;
  X11FocusProbe(const X11FocusProbe&) = delete;
  X11FocusProbe& operator=(const X11FocusProbe&) = delete;

  std::optional<FocusedElement> focusedElement() override;
  // 0 when the window does not say; nothing when it is gone (destroyed, or withdrawn by its
  // application).
  std::optional<qint64> processOf(quint64 window) override;
  std::optional<QRect> geometryOf(quint64 window) override;
  // An unknown process (0) counts as running: the window that did not name it still exists.
  bool isRunning(qint64 pid) override;
  // Asks the window manager (_NET_ACTIVE_WINDOW, as a pager does) and raises the window; without
  // a window manager, gives it the input focus directly.
  bool activate(quint64 window) override;
  // Looks again whenever the window manager changes _NET_ACTIVE_WINDOW on the root window;
  // without a window manager nothing tells of a new input focus, and it looks every 10 ms.
  QCoro::Task<bool> awaitActive(quint64 window, std::chrono::milliseconds timeout) override;
  // Pings the window as its window manager does; Velto hears the answers on the root window
  // (SubstructureNotify, selected only while it waits for one).
  QCoro::Task<std::optional<bool>> awaitHandled(quint64 window, int rounds,
                                                std::chrono::milliseconds timeout) override;
  bool isOwnWindow(quint64 window) override;

  // The application's top-level window that holds the window: toolkits report a child window as
  // focused, and window managers wrap the top-level window in a frame of their own. 0 when the
  // window is gone or is none of an application's.
  quint64 clientWindowOf(quint64 window);

 private:
  class Events;
  // Made by the first wait; a wait for a ping's answer holds it until the wait ends.
  std::shared_ptr<Events> events_;
};

}  // namespace velto
