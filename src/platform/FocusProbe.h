#pragma once

#include <QCoroTask>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <optional>

namespace velto {

// A range of a text field's content, in the field's own units.
struct TextRange {
  qsizetype location = 0;
  qsizetype length = 0;
  bool operator==(const TextRange&) const = default;
};

// The window that has keyboard focus, and what the desktop tells about it.
struct FocusedElement {
  quint64 window = 0;                      // the top-level window
  qint64 pid = 0;                          // its process; 0 when the window does not say
  QString windowClass;                     // the application's class name ("Mousepad")
  QString windowInstance;                  // and its instance name ("mousepad")
  std::optional<QString> role;             // what kind of element has focus, when known
  std::optional<TextRange> selectedRange;  // the caret or selection in it, when known
  // A dialog (a file chooser, a question): its window type says so, or, without one, it is
  // transient for another window.
  bool dialog = false;
  bool operator==(const FocusedElement&) const = default;
};

// Which window has keyboard focus, whether it still exists, and bringing it back to the front.
class FocusProbe {
 public:
  virtual ~FocusProbe() = default;

  virtual std::optional<FocusedElement> focusedElement() = 0;
  // The process of a window; nothing when the window is gone.
  virtual std::optional<qint64> processOf(quint64 window) = 0;
  // Where the window is on the desktop; nothing when it is gone.
  virtual std::optional<QRect> geometryOf(quint64 window) = 0;
  virtual bool isRunning(qint64 pid) = 0;
  // Raises the window and gives it the keyboard focus; false when that could not be asked.
  virtual bool activate(quint64 window) = 0;
  // Resolves true once the window is the active one, as focusedElement() tells it (at once when
  // it already is); false when the timeout passes first.
  virtual QCoro::Task<bool> awaitActive(quint64 window, std::chrono::milliseconds timeout) = 0;
  // Resolves true once the window's application has handled the events that reached it before
  // the call: it has answered the window manager's ping (_NET_WM_PING) `rounds` times, each sent
  // as the one before was answered (an application may finish what a key began on a later turn
  // of its own event loop). False when an answer did not come within the timeout; nothing when
  // the window takes no pings or is gone.
  virtual QCoro::Task<std::optional<bool>> awaitHandled(quint64 window, int rounds,
                                                        std::chrono::milliseconds timeout) = 0;
  // Whether the window is one of Velto's own.
  virtual bool isOwnWindow(quint64 window) = 0;
};

}  // namespace velto
