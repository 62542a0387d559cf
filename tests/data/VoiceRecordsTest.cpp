/*
 * Tests the JSON decoding and encoding of voice and builder records, their response envelopes and
 * the request bodies. Records are built from fixed required members plus extra members each test
 * passes in. The records are then checked for which raw-data kinds survive, which members are
 * required or optional, what makes two records equal, and how member names are spelled in each
 * direction.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "TestSupport.h"
#include "core/Json.h"
#include "data/VoiceRecords.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

// Every required voice member except raw_data; any extra members appended after it must begin with
// a comma.
const std::string kVoiceFields =
    R"("id":"v1","user_id":"u1","voice_group_id":"g1","version":2,"created_at":"c",)"
    R"("updated_at":"t1","voice_builder_id":"b1")";
const std::string kBuilderFields = R"("id":"b1","user_id":"u1","created_at":"c","updated_at":"t1")";

// Wraps the fixed members and the extras into one object and decodes it.
Result<Voice> decodeVoice(const std::string& extraMembers) {
  return json::decodeBytes<Voice>("{" + kVoiceFields + extraMembers + "}");
}

Result<VoiceBuilder> decodeBuilder(const std::string& extraMembers) {
  return json::decodeBytes<VoiceBuilder>("{" + kBuilderFields + extraMembers + "}");
}

QJsonObject object(const char* text) {
  return QJsonDocument::fromJson(text).object();
}

TEST(VoiceRecordsTest, RawDataKeepsTheFiveKindsAndDropsTheRest) {
  auto voice = decodeVoice(
      R"(,"raw_data":{"name":"Dry","count":3,"ratio":0.5,"shared":true,"tags":["a","b"],)"
      R"("nested":{"x":1},"none":null,"numbers":[1,2],"mixed":["a",1],"empty":[]})");
  ASSERT_TRUE(voice) << voice.error().description().toStdString();
  // Strings, integers as qint64, doubles, booleans and string lists, empty ones included, are
  // kept; the nested object, the null, the number array and the mixed array are dropped.
  const RawData expected{{u"name"_s, u"Dry"_s},
                         {u"count"_s, qint64(3)},
                         {u"ratio"_s, 0.5},
                         {u"shared"_s, true},
                         {u"tags"_s, QStringList{u"a"_s, u"b"_s}},
                         {u"empty"_s, QStringList()}};
  EXPECT_EQ(voice->rawData, expected);
  // Written back, the kinds survive and the dropped members stay away.
  EXPECT_EQ(voice->toJson().value(u"raw_data"_s).toObject(),
            object(R"({"name":"Dry","count":3,"ratio":0.5,"shared":true,"tags":["a","b"],)"
                   R"("empty":[]})"));
  EXPECT_EQ(voice->version, 2);
  EXPECT_EQ(voice->deletedAt, std::nullopt);
  // An absent deleted_at decodes to nullopt and is left out when the record is written.
  EXPECT_FALSE(voice->toJson().contains(u"deleted_at"_s));
}

TEST(VoiceRecordsTest, AVoiceNeedsItsRawDataObjectAndItsWholeList) {
  for (const char* rawData : {"", R"(,"raw_data":null)", R"(,"raw_data":"text")"}) {
    EXPECT_FALSE(decodeVoice(rawData)) << rawData;
    // The list's first element is valid, so an error path at data.voices[1] shows that one bad
    // element fails the whole list.
    auto list =
        json::decodeBytes<VoicesResponse>(R"({"data":{"voices":[{)" + kVoiceFields +
                                          R"(,"raw_data":{}},{)" + kVoiceFields + rawData + "}]}}");
    ASSERT_FALSE(list) << rawData;
    EXPECT_TRUE(list.error().as<json::DecodingError>()->path.startsWith(u"data.voices[1]"_s));
  }
  for (const char* version : {R"("version":2.5)", R"("version":"2")"}) {
    std::string fields = kVoiceFields;
    // 11 is the length of the quoted name version, its colon and the digit 2 (9 + 1 + 1), so the
    // whole member is swapped; a fractional or string version is rejected.
    fields.replace(fields.find(R"("version":2)"), 11, version);
    EXPECT_FALSE(json::decodeBytes<Voice>("{" + fields + R"(,"raw_data":{}})")) << version;
  }
}

TEST(VoiceRecordsTest, ABuildersRawDataIsOptional) {
  // An absent or null raw_data decodes to nullopt and is written back as JSON null, not left out.
  for (const char* absent : {"", R"(,"raw_data":null)"}) {
    auto builder = decodeBuilder(absent);
    ASSERT_TRUE(builder) << absent;
    EXPECT_EQ(builder->rawData, std::nullopt);
    EXPECT_EQ(builder->toJson().value(u"raw_data"_s), QJsonValue(QJsonValue::Null));
  }
  // An empty object stays empty raw data, distinct from absent, and an unknown name member does
  // not fail the decode.
  auto empty = decodeBuilder(R"(,"raw_data":{},"name":"ignored")");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->rawData, RawData());
  EXPECT_FALSE(decodeBuilder(R"(,"raw_data":5)"));
}

TEST(VoiceRecordsTest, IdentityOfVoicesAndBuilders) {
  auto a = decodeVoice(R"(,"raw_data":{"tone":"warm"})");
  auto b = decodeVoice(R"(,"raw_data":{"tone":"dry"})");
  ASSERT_TRUE(a && b);
  // Voices that differ only in raw data compare equal and hash alike.
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(qHash(*a), qHash(*b));

  auto first = decodeBuilder(R"(,"raw_data":{"tone":"warm"})");
  auto sameTime = decodeBuilder(R"(,"raw_data":{"tone":"dry"})");
  ASSERT_TRUE(first && sameTime);
  EXPECT_EQ(*first, *sameTime);
  EXPECT_EQ(qHash(*first), qHash(*sameTime));
  // Builders that differ only in raw data are equal too, but a different update time makes them
  // differ.
  VoiceBuilder later = *first;
  later.updatedAt = u"t2"_s;
  EXPECT_NE(*first, later);
}

TEST(VoiceRecordsTest, EnvelopesAndBodiesUseTheirOwnSpellings) {
  // Each envelope has its own spelling: snake case for the group id, camel case for the builder
  // id, and the other spelling fails.
  EXPECT_TRUE(json::decodeBytes<GenerateVoiceResponse>(R"({"data":{"voice_group_id":"g"}})"));
  EXPECT_FALSE(json::decodeBytes<GenerateVoiceResponse>(R"({"data":{"voiceGroupId":"g"}})"));
  EXPECT_TRUE(json::decodeBytes<CreateVoiceBuilderResponse>(R"({"data":{"voiceBuilderId":"b"}})"));
  EXPECT_FALSE(
      json::decodeBytes<CreateVoiceBuilderResponse>(R"({"data":{"voice_builder_id":"b"}})"));

  const std::pair<QJsonObject, const char*> bodies[] = {
      {UpdateVoiceBuilderRequest{u"b"_s, std::nullopt, std::nullopt}.toJson(),
       R"({"voiceBuilderId":"b","raw_data":null})"},
      {UpdateVoiceBuilderRequest{u"b"_s, u"Mine"_s, RawData{{u"n"_s, qint64(1)}}}.toJson(),
       R"({"voiceBuilderId":"b","name":"Mine","raw_data":{"n":1}})"},
      {UpdateVoiceRequest{u"v"_s, {}}.toJson(), R"({"voiceVersionId":"v","raw_data":{}})"},
      {DeleteVoiceRequest{u"v"_s}.toJson(), R"({"voiceVersionId":"v"})"},
      {DeleteVoiceBuilderRequest{u"b"_s}.toJson(), R"({"voiceBuilderId":"b"})"},
      {GenerateVoiceRequest{u"b"_s}.toJson(), R"({"voiceBuilderId":"b"})"},
  };
  for (const auto& [body, expected] : bodies) {
    EXPECT_EQ(body, object(expected)) << expected;
  }
}

}  // namespace
}  // namespace velto
