/*
 * Decodes history JSON into records and their pagination, and turns records into the entries the
 * program keeps. Records are read through an ObjectReader that collects missing or mistyped keys.
 * Only when all five keys are there are the two UUIDs and the date checked, and each of those
 * failures names its key.
 */
#include "data/HistoryRecords.h"

#include <QRegularExpression>

#include "core/Json.h"
#include "core/Unicode.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

// A text field that must hold a UUID; a wrong one fails the record, named by its key.
Result<QUuid> uuidField(const QString& key, const QString& text) {
  // The strict check runs first, so only the bare 36-character form passes; QUuid::fromString on
  // its own also accepts braced text.
  if (!isStrictUuid(text)) return fail(json::DecodingError{key, u"is not a UUID"_s});
  return QUuid::fromString(text);
}

}  // namespace

std::optional<QDateTime> parseHistoryDate(QStringView text) {
  // Static so the pattern compiles once; it is anchored at both ends, so any text before or after
  // the date fails.
  static const QRegularExpression pattern(
      u"^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})\\.([0-9]{6})"
      u"(?:Z|([+-])([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?)$"_s);
  const auto match = pattern.match(text);
  if (!match.hasMatch()) {
    return std::nullopt;
  }
  const auto number = [&](int group) { return match.capturedView(group).toInt(); };
  const QDate date(number(1), number(2), number(3));
  // The six digits are microseconds, and dividing by 1000 keeps milliseconds: 123456 gives 123.
  const QTime time(number(4), number(5), number(6), number(7) / 1000);
  // The pattern only fixes digit counts, so a date like 2024-02-30 or an hour of 25 is refused
  // here.
  if (!date.isValid() || !time.isValid()) {
    return std::nullopt;
  }
  int offset = 0;
  if (match.hasCaptured(8)) {
    const int hours = number(9);
    const int minutes = number(10);
    const int seconds = match.hasCaptured(11) ? number(11) : 0;
    if (hours > 23 || minutes > 59 || seconds > 59) {
      return std::nullopt;
    }
    // For example, +05:30 gives 19800 seconds and -01:00 gives -3600.
    offset = (hours * 3600 + minutes * 60 + seconds) * (match.capturedView(8) == u'-' ? -1 : 1);
  }
  // The clock time is read as UTC and the offset is subtracted, so 10:00+02:00 becomes 08:00 UTC.
  return QDateTime(date, time, Qt::UTC).addSecs(-offset);
}

Result<VeltoHistoryRecord> VeltoHistoryRecord::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  const auto id = reader.required<QString>(u"id"_s);
  const auto userId = reader.required<QString>(u"user_id"_s);
  const auto veltoInput = reader.required<QString>(u"velto_input"_s);
  const auto generatedText = reader.required<QString>(u"generated_text"_s);
  const auto dateGenerated = reader.required<QString>(u"date_generated"_s);
  // Stops before the UUID and date checks when any key was missing or mistyped.
  if (reader.failed()) {
    return reader.finish(VeltoHistoryRecord{});
  }
  auto recordId = uuidField(u"id"_s, id);
  if (!recordId) return fail(recordId.error());
  auto recordUserId = uuidField(u"user_id"_s, userId);
  if (!recordUserId) return fail(recordUserId.error());
  const auto date = parseHistoryDate(dateGenerated);
  if (!date) {
    return fail(
        json::DecodingError{u"date_generated"_s, u"is not a date in the expected format"_s});
  }
  return VeltoHistoryRecord{*recordId, *recordUserId, veltoInput, generatedText, *date};
}

Result<VeltoPagination> VeltoPagination::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  // Designated initializers run in order, so the keys are read as total, limit, offset and then
  // hasMore.
  VeltoPagination pagination{.total = reader.required<qint64>(u"total"_s),
                             .limit = reader.required<qint64>(u"limit"_s),
                             .offset = reader.required<qint64>(u"offset"_s),
                             .hasMore = reader.required<bool>(u"hasMore"_s)};
  return reader.finish(pagination);
}

Result<VeltoHistoryData> VeltoHistoryData::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  VeltoHistoryData data{
      .history = reader.required<QList<VeltoHistoryRecord>>(u"history"_s),
      .pagination = reader.required<VeltoPagination>(u"pagination"_s),
  };
  return reader.finish(std::move(data));
}

// userId is dropped; dateGenerated becomes the timestamp and veltoInput the prompt.
VeltoHistoryEntry VeltoHistoryEntry::fromRecord(const VeltoHistoryRecord& record) {
  return VeltoHistoryEntry{.id = record.id,
                           .timestamp = record.dateGenerated,
                           .prompt = record.veltoInput,
                           .generatedText = record.generatedText};
}

}  // namespace velto
