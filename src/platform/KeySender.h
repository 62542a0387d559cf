#pragma once

#include <QCoroTask>

namespace velto {

// The editing shortcuts Velto sends to other applications. They are Command-style shortcuts:
// on Linux the modifier is Control (Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+Z).
enum class Shortcut { selectAll, copy, paste, undo };

// Posts synthetic key events to whichever window has keyboard focus.
class KeySender {
 public:
  virtual ~KeySender() = default;

  // The shortcut's keys go down, modifier first; false when the key events cannot be made.
  virtual QCoro::Task<bool> press(Shortcut shortcut) = 0;
  // The shortcut's keys come up, modifier last.
  virtual bool release(Shortcut shortcut) = 0;
};

}  // namespace velto
