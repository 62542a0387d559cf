/*
 * Every post goes out through the one posted signal. Each observer's slot then compares names and
 * runs only for its own.
 */
#include "core/NotificationCenter.h"

namespace velto {

void NotificationCenter::post(const QString& name, const QVariant& object,
                              const QVariantMap& userInfo) {
  emit posted(Notification{name, object, userInfo});
}

QMetaObject::Connection NotificationCenter::observe(
    const QString& name, const QObject* context, std::function<void(const Notification&)> handler) {
  // Making context the receiver of the connection ends the observer when that object is destroyed.
  return connect(this, &NotificationCenter::posted, context,
                 [name, handler = std::move(handler)](const Notification& notification) {
                   if (notification.name == name) {
                     handler(notification);
                   }
                 });
}

}  // namespace velto
