/*
 * Presses the shortcut, waits `hold` only when it is positive, releases, then waits `after` only
 * when positive; a failed press ends it before any release or wait.
 */
#include "capture/Keystroke.h"

#include <QCoroTimer>

namespace velto {

QCoro::Task<bool> strokeShortcut(KeySender& keys, Shortcut shortcut, std::chrono::milliseconds hold,
                                 std::chrono::milliseconds after) {
  const auto pressed = co_await keys.press(shortcut);
  if (!pressed) {
    co_return false;
  }
  if (hold.count() > 0) co_await QCoro::sleepFor(hold);
  keys.release(shortcut);
  if (after.count() > 0) co_await QCoro::sleepFor(after);
  co_return true;
}

}  // namespace velto
