#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

namespace velto {

struct Notification {
  QString name;
  QVariant object;
  QVariantMap userInfo;
};

// One string-keyed bus. Observers run synchronously on the posting thread, in the order they
// were added; an observer goes away with its context object.
class NotificationCenter : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});
  QMetaObject::Connection observe(const QString& name, const QObject* context,
                                  std::function<void(const Notification&)> handler);

 signals:
  void posted(const velto::Notification& notification);
};

}  // namespace velto
