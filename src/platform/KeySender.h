#pragma once

#include <QCoroTask>

#include "core/Result.h"
#include "platform/KeySenderError.h"

namespace velto {

// The editing shortcuts Velto sends to other applications. They are Command-style shortcuts:
// on Linux the modifier is Control (Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+Z). selectLeft and selectRight
// (Shift+Left, Shift+Right) move the caret one character and the selection's end with it; left
// and right (the arrows alone) move the caret one character. selectToStart and selectToEnd
// (Shift+Ctrl+Home, Shift+Ctrl+End) move the selection's end to the text's start or end.
enum class Shortcut {
  selectAll,
  copy,
  paste,
  undo,
  selectLeft,
  selectRight,
  left,
  right,
  selectToStart,
  selectToEnd
};

// Posts synthetic key events to whichever window has keyboard focus.
class KeySender {
 public:
  virtual ~KeySender() = default;

  // The shortcut's keys go down, modifier first; a KeySenderError when the key events cannot be
  // made (then nothing was sent).
  virtual QCoro::Task<Result<>> press(Shortcut shortcut) = 0;
  // The shortcut's keys come up, modifier last.
  virtual bool release(Shortcut shortcut) = 0;
};

}  // namespace velto
