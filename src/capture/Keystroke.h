#pragma once

#include <QCoroTask>
#include <chrono>

#include "platform/KeySender.h"

namespace velto {

// Presses the shortcut, holds it, releases it and waits (timers, never blocking); false when the
// key events could not be made.
QCoro::Task<bool> strokeShortcut(KeySender& keys, Shortcut shortcut, std::chrono::milliseconds hold,
                                 std::chrono::milliseconds after);

}  // namespace velto
