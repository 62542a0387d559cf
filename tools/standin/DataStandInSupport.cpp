/*
 * Shared helpers for the library, voice and history handlers: they write JSON replies in the
 * backend's envelope shapes, read a request body as a JSON object, mint ids and strictly
 * increasing timestamps, and turn a seed text into per-user records. seedUsers splits the seed by
 * user id, and seedRecords then fills the defaults of each list entry, so a seed is read in that
 * order. Both throw std::invalid_argument on a shape they do not accept.
 */
#include "DataStandInSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <ctime>
#include <stdexcept>

namespace velto::standin {

void replyJson(httplib::Response& res, int status, const QJsonObject& body) {
  res.status = status;
  res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                  "application/json");
}

void replyApiError(httplib::Response& res, int status, const std::string& code,
                   const std::string& message) {
  // The timestamp is whole seconds since the epoch, taken from std::time.
  replyJson(res, status,
            {{"error", QJsonObject{{"code", QString::fromStdString(code)},
                                   {"message", QString::fromStdString(message)},
                                   {"timestamp", static_cast<qint64>(std::time(nullptr))}}}});
}

void replyData(httplib::Response& res, int status, const QString& name, const QJsonValue& value) {
  replyJson(res, status, {{"data", QJsonObject{{name, value}}}});
}

std::optional<QJsonObject> objectBody(const httplib::Request& req) {
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(req.body));
  // Invalid JSON, an array and a scalar all give nothing, so callers answer 400 without telling
  // them apart.
  if (!document.isObject()) return std::nullopt;
  return document.object();
}

QString newUuid() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString timestampNow() {
  // Shared by all callers across threads; it holds the last value handed out, in microseconds
  // since the epoch.
  static std::atomic<qint64> last{0};
  const qint64 now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  qint64 previous = last.load();
  qint64 micros = 0;
  // Takes the clock or one past the last value, whichever is larger, so two calls in the same
  // microsecond 1000 get 1000 and 1001. A failed exchange reloads previous with the newer value
  // and the loop retries.
  do {
    micros = std::max(now, previous + 1);
  } while (!last.compare_exchange_weak(previous, micros));
  // QDateTime gets whole milliseconds only for the date and seconds; the six fraction digits come
  // from micros itself, so 1'000'123'456 gives the text of second 1000 followed by 123456Z.
  const QDateTime time = QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC);
  return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.")) +
         QStringLiteral("%1Z").arg(micros % 1'000'000, 6, 10, QLatin1Char('0'));
}

std::map<std::string, QJsonObject> seedUsers(const std::string& seedJson) {
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(seedJson));
  const QJsonValue users = document.object().value("users");
  // The "users" value is read before the shape check, and on a non-object document it is
  // undefined, so either failure throws the same message.
  if (!document.isObject() || !users.isObject()) {
    throw std::invalid_argument("seed: expected {\"users\": {\"<user id>\": {...}}}");
  }
  std::map<std::string, QJsonObject> seeds;
  const QJsonObject byId = users.toObject();
  for (auto it = byId.begin(); it != byId.end(); ++it) {
    if (!it.value().isObject()) {
      throw std::invalid_argument("seed: the data of user " + it.key().toStdString() +
                                  " is not an object");
    }
    seeds[it.key().toStdString()] = it.value().toObject();
  }
  return seeds;
}

std::vector<QJsonObject> seedRecords(const std::string& userId, const QJsonObject& userSeed,
                                     const QString& key, const QStringList& timeKeys) {
  const QJsonValue list = userSeed.value(key);
  if (list.isUndefined()) return {};
  if (!list.isArray()) {
    throw std::invalid_argument("seed: \"" + key.toStdString() + "\" is not a list");
  }
  std::vector<QJsonObject> records;
  for (const QJsonValue& element : list.toArray()) {
    if (!element.isObject()) {
      throw std::invalid_argument("seed: an entry of \"" + key.toStdString() +
                                  "\" is not an object");
    }
    QJsonObject record = element.toObject();
    // Seeded entries keep any id, user_id or time they give; only missing ones are filled, and
    // each missing id gets a fresh uuid.
    if (!record.contains("id")) record.insert("id", newUuid());
    if (!record.contains("user_id")) record.insert("user_id", QString::fromStdString(userId));
    for (const QString& timeKey : timeKeys) {
      if (!record.contains(timeKey)) record.insert(timeKey, timestampNow());
    }
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace velto::standin
