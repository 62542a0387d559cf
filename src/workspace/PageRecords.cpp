#include "workspace/PageRecords.h"

#include "core/Unicode.h"

using namespace Qt::StringLiterals;

namespace velto {

namespace {

QJsonValue orNull(const std::optional<QString>& text) {
  return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

}  // namespace

QJsonObject voiceToDictionary(const Voice& voice) {
  QJsonObject record;
  record.insert(u"id"_s, voice.id);
  record.insert(u"userId"_s, voice.userId);
  record.insert(u"voiceGroupId"_s, voice.voiceGroupId);
  record.insert(u"version"_s, voice.version);
  record.insert(u"createdAt"_s, voice.createdAt);
  record.insert(u"updatedAt"_s, voice.updatedAt);
  record.insert(u"rawData"_s, writeRawData(voice.rawData));
  record.insert(u"voiceBuilderId"_s, voice.voiceBuilderId);
  record.insert(u"deletedAt"_s, orNull(voice.deletedAt));
  return record;
}

QJsonObject voiceBuilderToDictionary(const VoiceBuilder& builder) {
  QJsonObject record;
  record.insert(u"id"_s, builder.id);
  record.insert(u"userId"_s, builder.userId);
  record.insert(u"createdAt"_s, builder.createdAt);
  record.insert(u"updatedAt"_s, builder.updatedAt);
  record.insert(u"deletedAt"_s, orNull(builder.deletedAt));
  record.insert(u"rawData"_s, builder.rawData ? QJsonValue(writeRawData(*builder.rawData))
                                              : QJsonValue(QJsonValue::Null));
  return record;
}

QJsonObject folderToDictionary(const Folder& folder) {
  QJsonObject record;
  record.insert(u"id"_s, folder.id);
  record.insert(u"userId"_s, folder.userId);
  record.insert(u"name"_s, folder.name);
  record.insert(u"createdAt"_s, folder.createdAt);
  record.insert(u"updatedAt"_s, folder.updatedAt);
  record.insert(u"deletedAt"_s, orNull(folder.deletedAt));
  return record;
}

QJsonObject documentToDictionary(const Document& document) {
  QJsonObject record;
  record.insert(u"id"_s, document.id);
  record.insert(u"userId"_s, document.userId);
  record.insert(u"name"_s, document.name);
  record.insert(u"contentJson"_s, document.contentJson);
  record.insert(u"createdAt"_s, document.createdAt);
  record.insert(u"updatedAt"_s, document.updatedAt);
  record.insert(u"folderId"_s, orNull(document.folderId));
  record.insert(u"deletedAt"_s, orNull(document.deletedAt));
  if (document.folder) {
    QJsonObject folder;
    folder.insert(u"id"_s, document.folder->id);
    folder.insert(u"name"_s, document.folder->name);
    record.insert(u"folder"_s, folder);
  } else {
    record.insert(u"folder"_s, QJsonValue(QJsonValue::Null));
  }
  return record;
}

QJsonObject historyEntryToDictionary(const VeltoHistoryEntry& entry, const QString& userId) {
  QJsonObject record;
  record.insert(u"id"_s, entry.id.toString(QUuid::WithoutBraces).toUpper());
  record.insert(u"userId"_s, userId);
  record.insert(u"veltoInput"_s, entry.prompt);
  record.insert(u"generatedText"_s, entry.generatedText);
  record.insert(u"dateGenerated"_s, pageDate(entry.timestamp));
  return record;
}

QJsonObject userRecord(const QString& userId, const std::optional<QString>& email,
                       const std::optional<QString>& displayName) {
  QJsonObject record;
  record.insert(u"id"_s, userId);
  record.insert(u"email"_s, email.value_or(QString()));
  record.insert(u"displayName"_s, displayName ? *displayName : email.value_or(QString()));
  return record;
}

QJsonObject usageRecord(const std::optional<UsageLimitData>& usage, double percentage) {
  QJsonObject record;
  record.insert(u"used"_s, usage ? usage->currentUsage : qint64{0});
  record.insert(u"limit"_s, usage ? usage->quota : qint64{0});
  record.insert(u"percentage"_s, percentage);
  return record;
}

QJsonObject documentPageRecord(const QList<Document>& documents, qint64 limit, qint64 offset,
                               qint64 total) {
  QJsonArray records;
  for (const Document& document : documents)
    records.append(documentToDictionary(document));
  QJsonObject pagination;
  pagination.insert(u"limit"_s, limit);
  pagination.insert(u"offset"_s, offset);
  pagination.insert(u"total"_s, total);
  QJsonObject page;
  page.insert(u"documents"_s, records);
  page.insert(u"pagination"_s, pagination);
  return page;
}

QJsonObject historyPageRecord(const QJsonArray& entries, bool hasMore, qint64 total) {
  QJsonObject page;
  page.insert(u"entries"_s, entries);
  page.insert(u"hasMore"_s, hasMore);
  page.insert(u"total"_s, total);
  return page;
}

QString InvalidUserIdError::description() const {
  return u"The account's user id is not a UUID."_s;
}

Result<QString> pageUserId(const Result<QString>& currentUserId) {
  if (!currentUserId) return fail(currentUserId.error());
  if (!isStrictUuid(*currentUserId)) return fail(InvalidUserIdError{});
  return currentUserId->toUpper();
}

QString pageDate(const QDateTime& date) {
  // toUTC() first: a date in the UTC time zone (rather than Qt::UTC) would print "+00:00".
  return date.toUTC().toString(Qt::ISODate);
}

}  // namespace velto
