#include "service/SignInCallback.h"

#include <QUrlQuery>

#include "core/Instance.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

const QString kInstance = u"instance"_s;

}  // namespace

QUrl SignInCallback::forInstance(const QString& instance) {
  QUrl callback(u"rizoder://auth"_s);
  if (!instance.isEmpty()) {
    QUrlQuery query;
    query.addQueryItem(kInstance, instance);
    callback.setQuery(query);
  }
  return callback;
}

std::optional<QString> SignInCallback::instanceOf(const QUrl& link) {
  const QStringList named = QUrlQuery(link).allQueryItemValues(kInstance, QUrl::FullyDecoded);
  if (named.isEmpty()) return QString();
  if (named.size() > 1 || !Instance::isChosenName(named.first())) return std::nullopt;
  return named.first();
}

}  // namespace velto
