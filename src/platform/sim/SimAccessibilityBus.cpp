/*
 * Simulates only the bus's enabled setting. Each answer goes through answerTurn(), which returns
 * at once or, while held, suspends until release() emits released(). Queries about fields,
 * controls and toolkits answer nothing at once.
 */
#include "platform/sim/SimAccessibilityBus.h"

#include <QCoroSignal>

namespace velto {

QCoro::Task<> SimAccessibilityBus::answerTurn() {
  if (held_) co_await qCoro(this, &SimAccessibilityBus::released);
}

void SimAccessibilityBus::release() {
  held_ = false;
  // Every suspended answer resumes on this one signal.
  emit released();
}

QCoro::Task<std::optional<bool>> SimAccessibilityBus::isEnabled() {
  ++isEnabledCalls;
  // Read before waiting, so a held answer gives the setting as it was when asked.
  const std::optional<bool> asked = enabled;
  co_await answerTurn();
  co_return asked;
}

QCoro::Task<bool> SimAccessibilityBus::enable() {
  ++enableCalls;
  co_await answerTurn();
  // Checked after the wait: with no bus answering, or a refusal, the setting stays as it is.
  if (!enabled.has_value() || refusesEnable) co_return false;
  enabled = true;
  co_return true;
}

QCoro::Task<std::optional<AccessibleField>> SimAccessibilityBus::focusedField(qint64) {
  // No application exposes a field here, so this and the next queries answer nothing.
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SimAccessibilityBus::focusedControl(qint64) {
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SimAccessibilityBus::toolkitOf(qint64) {
  co_return std::nullopt;
}

QCoro::Task<std::optional<AccessibleFieldState>> SimAccessibilityBus::read(AccessibleField) {
  co_return std::nullopt;
}

QCoro::Task<bool> SimAccessibilityBus::select(AccessibleField, qsizetype,
                                              std::optional<TextRange>) {
  // There is no field to select in.
  co_return false;
}

}  // namespace velto
