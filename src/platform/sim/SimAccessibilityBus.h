#pragma once

#include <QObject>
#include <optional>

#include "platform/AccessibilityBus.h"

namespace velto {

// The desktop's accessibility bus for tests, as far as its "enabled" setting goes: no
// application exposes a field on it. Answers come at once or, while held, when the test releases
// them (as a slow D-Bus answer would); an answer tells the setting as it was when asked, and an
// enable changes it when answered. A test releases what it held before the bus goes.
class SimAccessibilityBus final : public QObject, public AccessibilityBus {
  Q_OBJECT

 public:
  QCoro::Task<std::optional<bool>> isEnabled() override;
  QCoro::Task<bool> enable() override;
  QCoro::Task<std::optional<AccessibleField>> focusedField(qint64 pid) override;
  QCoro::Task<std::optional<QString>> focusedControl(qint64 pid) override;
  QCoro::Task<std::optional<QString>> toolkitOf(qint64 pid) override;
  QCoro::Task<std::optional<AccessibleFieldState>> read(AccessibleField field) override;
  QCoro::Task<bool> select(AccessibleField field, qsizetype caret,
                           std::optional<TextRange> selection) override;

  // The setting; nothing when no bus answers.
  std::optional<bool> enabled = false;
  // The bus refuses to change the setting.
  bool refusesEnable = false;
  // Calls so far.
  int isEnabledCalls = 0;
  int enableCalls = 0;

  // Answers wait until release(), which lets every waiting one go and stops holding.
  void hold() { held_ = true; }
  void release();

 signals:
  void released();

 private:
  // At once, or at the release while held.
  QCoro::Task<> answerTurn();

  bool held_ = false;
};

}  // namespace velto
