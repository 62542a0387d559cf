#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

#include "core/Result.h"
#include "data/HistoryRecords.h"
#include "data/LibraryRecords.h"
#include "data/VoiceRecords.h"
#include "service/UsageLimitResponse.h"

// The records the workspace page receives: plain JSON objects, never the program's own records.
// An absent optional value is a JSON null under its key; no record leaves a key out. Backend
// texts (ids, names, library and voice dates) pass through as they came.
namespace velto {

QJsonObject voiceToDictionary(const Voice& voice);
QJsonObject voiceBuilderToDictionary(const VoiceBuilder& builder);
QJsonObject folderToDictionary(const Folder& folder);
QJsonObject documentToDictionary(const Document& document);
// userId: the signed-in user's id as pageUserId gives it, "" when it could not be had.
QJsonObject historyEntryToDictionary(const VeltoHistoryEntry& entry, const QString& userId);

// The signed-in user: "id", "email" ("" without one) and "displayName" (else the e-mail, else
// ""; an empty name stays empty).
QJsonObject userRecord(const QString& userId, const std::optional<QString>& email,
                       const std::optional<QString>& displayName);
// "used", "limit" (0 without data; the unlimited plan's quota unchanged) and "percentage" (the
// usage manager's fraction, not rounded).
QJsonObject usageRecord(const std::optional<UsageLimitData>& usage, double percentage);
// One page of documents: the records, and the limit and offset asked for with the total.
QJsonObject documentPageRecord(const QList<Document>& documents, qint64 limit, qint64 offset,
                               qint64 total);
// A window of history records, whether the server holds more, and how many are held.
QJsonObject historyPageRecord(const QJsonArray& entries, bool hasMore, qint64 total);

// The account's user id as the page sees it: the canonical upper-case UUID. An id that is no
// UUID is a failure like the account's own.
struct InvalidUserIdError {
  QString description() const;
  bool operator==(const InvalidUserIdError&) const = default;
};
Result<QString> pageUserId(const Result<QString>& currentUserId);

// A date in UTC with whole seconds and "Z": 2025-03-01T14:05:09Z, whatever its time zone.
QString pageDate(const QDateTime& date);

}  // namespace velto
