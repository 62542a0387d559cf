#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <optional>

#include "core/Result.h"
#include "service/ResponseEnvelope.h"

namespace velto {

// Dates of the history endpoint: "2024-05-01T10:20:30.123456+00:00" — exactly six fractional
// digits, then "Z" or an offset with a colon. Anything else is not a date. Qt keeps
// milliseconds, so the last three digits are dropped.
std::optional<QDateTime> parseHistoryDate(QStringView text);

// One history item as the server sends it. Every key is required.
struct VeltoHistoryRecord {
  QUuid id;
  QUuid userId;
  QString veltoInput;
  QString generatedText;
  QDateTime dateGenerated;

  static Result<VeltoHistoryRecord> fromJson(const QJsonValue& value);
  bool operator==(const VeltoHistoryRecord&) const = default;
};

// camelCase on the wire, unlike the records.
struct VeltoPagination {
  qint64 total = 0;
  qint64 limit = 0;
  qint64 offset = 0;
  bool hasMore = false;

  static Result<VeltoPagination> fromJson(const QJsonValue& value);
  bool operator==(const VeltoPagination&) const = default;
};

struct VeltoHistoryData {
  QList<VeltoHistoryRecord> history;
  VeltoPagination pagination;
  static Result<VeltoHistoryData> fromJson(const QJsonValue& value);
};

using VeltoHistoryResponse = ResponseEnvelope<VeltoHistoryData>;

// One history item as the program keeps it. Entries from the endpoint have no context,
// duration or error.
struct VeltoHistoryEntry {
  QUuid id;
  QDateTime timestamp;
  QString prompt;
  QString generatedText;
  std::optional<QString> context;
  std::optional<double> duration;
  std::optional<QString> error;

  static VeltoHistoryEntry fromRecord(const VeltoHistoryRecord& record);
  bool operator==(const VeltoHistoryEntry&) const = default;
};

}  // namespace velto
