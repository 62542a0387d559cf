#pragma once

#include <QDBusConnection>
#include <QHash>
#include <optional>

#include "platform/AccessibilityBus.h"

namespace velto {

// The desktop's AT-SPI bus over QtDBus, every call asynchronous and bounded: the session bus's
// org.a11y.Bus tells the accessibility bus's address and keeps its IsEnabled setting
// (org.a11y.Status); on the accessibility bus the registry lists the applications, each
// matched to its process by the bus daemon, and an application's active window is searched for
// its focused editable text (Collection.GetMatches where the toolkit has it, else a walk down the
// focused and showing objects).
class AtSpiBus final : public AccessibilityBus {
 public:
  explicit AtSpiBus(QDBusConnection sessionBus = QDBusConnection::sessionBus());
  ~AtSpiBus() override;

  QCoro::Task<std::optional<bool>> isEnabled() override;
  QCoro::Task<bool> enable() override;
  QCoro::Task<std::optional<AccessibleField>> focusedField(qint64 pid) override;
  QCoro::Task<std::optional<QString>> focusedControl(qint64 pid) override;
  QCoro::Task<std::optional<QString>> toolkitOf(qint64 pid) override;
  QCoro::Task<std::optional<AccessibleFieldState>> read(AccessibleField field) override;
  QCoro::Task<bool> select(AccessibleField field, qsizetype caret,
                           std::optional<TextRange> selection) override;

 private:
  QCoro::Task<std::optional<QDBusConnection>> connection();
  // The process's applications on the bus (its names there are remembered).
  QCoro::Task<QStringList> applicationsOf(QDBusConnection bus, qint64 pid);

  QDBusConnection session_;
  std::optional<QDBusConnection> bus_;
  QString busName_;
  QHash<QString, qint64> processes_;       // application's bus name → its process
  QHash<qint64, AccessibleField> fields_;  // process → the field found last
};

}  // namespace velto
