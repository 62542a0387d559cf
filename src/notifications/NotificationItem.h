#pragma once

#include <QMetaType>
#include <QString>
#include <QUuid>
#include <optional>

namespace velto {

// One notice of the notification overlay.
struct NotificationItem {
  QUuid id = QUuid::createUuid();
  QString content;                // shown verbatim
  std::optional<double> timeout;  // seconds; without one the notice stays until dismissed
  std::optional<QString> icon;    // an IconRegistry name; "IconSimple" when absent
  bool showProgress = false;      // a small spinner after the text

  bool operator==(const NotificationItem&) const = default;
};

}  // namespace velto

Q_DECLARE_METATYPE(velto::NotificationItem)
Q_DECLARE_METATYPE(std::optional<velto::NotificationItem>)
