/*
 * Reads a single row of a hosted REST table by one equality filter, through the auth client's
 * signed-in GET.
 */
#include "service/HostedRestRows.h"

#include <QUrl>

#include "core/Json.h"
#include "service/HostedAuthClient.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

QString encoded(const QString& value) {
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

}  // namespace

QCoro::Task<Result<QJsonObject>> HostedRestRows::selectSingle(QString table, QString columns,
                                                              QString filterColumn,
                                                              QString filterValue) {
  // Every part is percent-encoded; e.g. table "profiles", columns "id,name", filter id = 7 gives
  // /rest/v1/profiles?select=id%2Cname&id=eq.7.
  QString path = u"/rest/v1/"_s + encoded(table) + u"?select="_s + encoded(columns) + u'&' +
                 encoded(filterColumn) + u"=eq."_s + encoded(filterValue);
  // This Accept type asks the service for one object rather than an array, which makes zero or
  // several rows a refusal.
  QByteArray singleObject = "application/vnd.pgrst.object+json"_ba;
  auto reply = co_await client_.getAsSignedIn(std::move(path), std::move(singleObject));
  if (!reply) {
    co_return fail(reply.error());
  }
  co_return json::decodeBytes<QJsonObject>(reply->body);
}

}  // namespace velto
