/*
 * Checks the functions that turn the app's records and pages of them into the JSON objects the
 * page receives. Compact text is compared, which pins the key set, the nulls written for absent
 * values and the form of each number. It also checks the user id handed to the page: a plain UUID
 * is upper-cased, while any other form or an earlier failure gives a failure.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTimeZone>

#include "RecordingOutbox.h"
#include "TestSupport.h"
#include "service/BackendAPIError.h"
#include "workspace/PageRecords.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using test::compact;

// Compact text with Qt's key order, which matches what compact() makes of the hand-written
// expectations.
QString text(const QJsonObject& record) {
  return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

// Only deletedAt varies. The positions are id, userId, name, createdAt, updatedAt and deletedAt,
// as the expected records show.
Folder folder(std::optional<QString> deletedAt) {
  return {u"f1"_s,         u"u1"_s,
          u"Notes"_s,      u"2024-05-01T10:20:30.123456Z"_s,
          u"2024-05-02"_s, std::move(deletedAt)};
}

// Positions are id, userId, folderId, content, name, createdAt, updatedAt, deletedAt and the
// folder's id and name. Here deletedAt is always absent.
Document document(std::optional<QString> folderId, std::optional<FolderInfo> info) {
  QJsonObject content;
  content.insert(u"type"_s, u"doc"_s);
  return {u"d1"_s, u"u1"_s, std::move(folderId), content,        u"Draft"_s,
          u"c"_s,  u"u"_s,  std::nullopt,        std::move(info)};
}

// Only the timestamp varies. The page record keeps the id, the first two strings and the date; the
// third string, the number and the optional do not appear in it.
VeltoHistoryEntry entry(QDateTime timestamp) {
  return {QUuid(u"6f1c2d3e-4b5a-4c6d-8e7f-9a0b1c2d3e4f"_s),
          std::move(timestamp),
          u"Shorter"_s,
          u"Short."_s,
          u"context"_s,
          1.5,
          std::nullopt};
}

TEST(PageRecordsTest, EveryKeyIsWrittenAndAbsentValuesAreNull) {
  // One member of each kind raw data holds: string, integer, double, bool and string list.
  const RawData raw{{u"name"_s, u"Warm"_s},
                    {u"n"_s, qint64{3}},
                    {u"x"_s, 0.5},
                    {u"on"_s, true},
                    {u"tags"_s, QStringList{u"a"_s}}};
  // At 15:05:09.876 in Berlin on 1 March, the clock is one hour ahead of UTC. The record therefore
  // reads 14:05:09Z, in UTC with the milliseconds dropped.
  const QTimeZone berlin("Europe/Berlin");
  struct Case {
    const char* name;
    QJsonObject record;
    const char* expected;
  };
  // Absent optionals are written as null, yet a voice without raw data gives an empty object while
  // a builder gives null. For usage, used and limit come from the last two fields and the
  // percentage is the second argument as given. A user without a display name falls back to the
  // e-mail, an empty name stays empty, and a missing e-mail becomes an empty string.
  const QList<Case> cases = {
      {"a folder without deletedAt", folderToDictionary(folder(std::nullopt)),
       R"({"id":"f1","userId":"u1","name":"Notes","createdAt":"2024-05-01T10:20:30.123456Z",
           "updatedAt":"2024-05-02","deletedAt":null})"},
      {"a deleted folder", folderToDictionary(folder(u"2024-06-01"_s)),
       R"({"id":"f1","userId":"u1","name":"Notes","createdAt":"2024-05-01T10:20:30.123456Z",
           "updatedAt":"2024-05-02","deletedAt":"2024-06-01"})"},
      {"a document at the root", documentToDictionary(document(std::nullopt, std::nullopt)),
       R"({"id":"d1","userId":"u1","name":"Draft","contentJson":{"type":"doc"},"createdAt":"c",
           "updatedAt":"u","folderId":null,"deletedAt":null,"folder":null})"},
      {"a document in a folder",
       documentToDictionary(document(u"f1"_s, FolderInfo{u"f1"_s, u"Notes"_s})),
       R"({"id":"d1","userId":"u1","name":"Draft","contentJson":{"type":"doc"},"createdAt":"c",
           "updatedAt":"u","folderId":"f1","deletedAt":null,
           "folder":{"id":"f1","name":"Notes"}})"},
      {"a voice without raw data",
       voiceToDictionary({u"v1"_s, u"u1"_s, u"g1"_s, 3, u"c"_s, u"u"_s, std::nullopt, {}, u"b1"_s}),
       R"({"id":"v1","userId":"u1","voiceGroupId":"g1","version":3,"createdAt":"c",
           "updatedAt":"u","rawData":{},"voiceBuilderId":"b1","deletedAt":null})"},
      {"a builder without raw data",
       voiceBuilderToDictionary({u"b1"_s, u"u1"_s, u"c"_s, u"u"_s, std::nullopt, std::nullopt}),
       R"({"id":"b1","userId":"u1","createdAt":"c","updatedAt":"u","deletedAt":null,
           "rawData":null})"},
      {"a builder with each kind of raw data",
       voiceBuilderToDictionary({u"b1"_s, u"u1"_s, u"c"_s, u"u"_s, u"d"_s, raw}),
       R"({"id":"b1","userId":"u1","createdAt":"c","updatedAt":"u","deletedAt":"d",
           "rawData":{"name":"Warm","n":3,"x":0.5,"on":true,"tags":["a"]}})"},
      {"no usage data", usageRecord(std::nullopt, 0), R"({"used":0,"limit":0,"percentage":0})"},
      {"a quarter used", usageRecord(UsageLimitData{75, 100, 25}, 0.25),
       R"({"used":25,"limit":100,"percentage":0.25})"},
      {"a user without a display name", userRecord(u"ID"_s, u"a@b.c"_s, std::nullopt),
       R"({"id":"ID","email":"a@b.c","displayName":"a@b.c"})"},
      {"an empty display name stays empty", userRecord(u"ID"_s, u"a@b.c"_s, u""_s),
       R"({"id":"ID","email":"a@b.c","displayName":""})"},
      {"no e-mail and no name", userRecord(u""_s, std::nullopt, std::nullopt),
       R"({"id":"","email":"","displayName":""})"},
      {"a history entry in another zone, with milliseconds",
       historyEntryToDictionary(entry(QDateTime(QDate(2025, 3, 1), QTime(15, 5, 9, 876), berlin)),
                                u"U1"_s),
       R"({"id":"6F1C2D3E-4B5A-4C6D-8E7F-9A0B1C2D3E4F","userId":"U1","veltoInput":"Shorter",
           "generatedText":"Short.","dateGenerated":"2025-03-01T14:05:09Z"})"},
      {"a history entry in the UTC zone",
       historyEntryToDictionary(
           entry(QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9), QTimeZone::utc())), u""_s),
       R"({"id":"6F1C2D3E-4B5A-4C6D-8E7F-9A0B1C2D3E4F","userId":"","veltoInput":"Shorter",
           "generatedText":"Short.","dateGenerated":"2025-03-01T14:05:09Z"})"},
      {"a page of documents", documentPageRecord({document(std::nullopt, std::nullopt)}, 5, 40, 41),
       R"({"documents":[{"id":"d1","userId":"u1","name":"Draft","contentJson":{"type":"doc"},
           "createdAt":"c","updatedAt":"u","folderId":null,"deletedAt":null,"folder":null}],
           "pagination":{"limit":5,"offset":40,"total":41}})"},
      {"a page of history", historyPageRecord({}, true, 30),
       R"({"entries":[],"hasMore":true,"total":30})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // compact() reorders the expected keys the way text() writes them, so the order in the table
    // does not matter.
    EXPECT_EQ(text(c.record), compact(c.expected));
  }
}

TEST(PageRecordsTest, TheUnlimitedQuotaGoesOutExactly) {
  // The limit must come out with every digit of the integer, not rounded and not in exponent form.
  // The percentage is handed in already computed.
  const QJsonObject record =
      usageRecord(UsageLimitData{9007199254740990, 9007199254740991, 1}, 1.0 / 9007199254740991);
  EXPECT_TRUE(text(record).contains(uR"("limit":9007199254740991)"_s))
      << text(record).toStdString();
}

TEST(PageRecordsTest, TheUserIdIsAnUpperCaseUuidOrAFailure) {
  // A hyphenated lower-case UUID is upper-cased, but the braced form is refused even though it
  // holds the same UUID.
  EXPECT_EQ(pageUserId(u"6f1c2d3e-4b5a-4c6d-8e7f-9a0b1c2d3e4f"_s),
            Result<QString>(u"6F1C2D3E-4B5A-4C6D-8E7F-9A0B1C2D3E4F"_s));
  EXPECT_EQ(pageUserId(u"{6f1c2d3e-4b5a-4c6d-8e7f-9a0b1c2d3e4f}"_s),
            Result<QString>(fail(InvalidUserIdError{})));
  EXPECT_EQ(pageUserId(u"user-1"_s), Result<QString>(fail(InvalidUserIdError{})));
  const Error offline = BackendAPIError::serverError(u"offline"_s);
  // A failure given in is passed through unchanged, not replaced by InvalidUserIdError.
  EXPECT_EQ(pageUserId(fail(offline)), Result<QString>(fail(offline)));
}

}  // namespace
}  // namespace velto
