#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTest>

#include "BridgeMethodsFixture.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using test::compact;
using test::jsonText;

const QJsonValue kNull(QJsonValue::Null);

// b1 has the later updated_at, so a most-recent-first list puts it before b2. b2 has no raw_data,
// which reaches the page as a null rawData.
const std::string kVoices = R"(
  "voices":[{"id":"voice-1","voice_group_id":"g1","version":2,"voice_builder_id":"b1",
             "created_at":"2024-01-01T00:00:00.000000Z","updated_at":"2024-01-01T00:00:00.000000Z",
             "raw_data":{"name":"Warm"}}],
  "voice_builders":[{"id":"b1","created_at":"2024-01-01T00:00:00.000000Z",
                     "updated_at":"2024-06-01T00:00:00.000000Z","raw_data":{"name":"Draft"}},
                    {"id":"b2","created_at":"2024-01-01T00:00:00.000000Z",
                     "updated_at":"2024-02-01T00:00:00.000000Z"}])";

class BridgeVoiceMethodsTest : public test::BridgeMethodsFixture {
 protected:
  // Each test starts signed in, with the methods installed over the seeded user.
  void SetUp() override { launch(kVoices); }
};

TEST_F(BridgeVoiceMethodsTest, ChecksEveryParamBeforeItCallsTheManager) {
  struct Case {
    const char* method;
    std::optional<QByteArray> params;
    bool valid;
  };
  // A method needs an object with the right keys of the right types. updateVoiceBuilder wants a
  // string id and an object data, and generateVoice a string builderId. updateVoice wants a string
  // id and a data holding an object rawData, and both deletes a string id. Absent params, null, a
  // bare string or a misnamed key all count as invalid.
  const QList<Case> cases = {
      {"updateVoiceBuilder", std::nullopt, false},
      {"updateVoiceBuilder", "null", false},
      {"updateVoiceBuilder", R"("b1")", false},
      {"updateVoiceBuilder", R"({"data":{}})", false},
      {"updateVoiceBuilder", R"({"id":5,"data":{}})", false},
      {"updateVoiceBuilder", R"({"id":null,"data":{}})", false},
      {"updateVoiceBuilder", R"({"id":"b1"})", false},
      {"updateVoiceBuilder", R"({"id":"b1","data":"x"})", false},
      {"updateVoiceBuilder", R"({"id":"b1","data":null})", false},
      {"updateVoiceBuilder", R"({"id":"b1","data":{}})", true},
      {"generateVoice", std::nullopt, false},
      {"generateVoice", R"({"id":"b1"})", false},
      {"generateVoice", R"({"builderId":null})", false},
      {"generateVoice", R"({"builderId":["b1"]})", false},
      {"generateVoice", R"({"builderId":"b1"})", true},
      {"updateVoice", "null", false},
      {"updateVoice", R"({"id":"voice-1","data":{}})", false},
      {"updateVoice", R"({"id":"voice-1","rawData":{}})", false},
      {"updateVoice", R"({"id":"voice-1","data":{"rawData":null}})", false},
      {"updateVoice", R"({"id":"voice-1","data":{"rawData":["x"]}})", false},
      {"updateVoice", R"({"id":7,"data":{"rawData":{}}})", false},
      {"updateVoice", R"({"id":"voice-1","data":{"rawData":{"tone":"dry"}}})", true},
      {"deleteVoiceBuilder", std::nullopt, false},
      {"deleteVoiceBuilder", R"({"builderId":"b2"})", false},
      {"deleteVoiceBuilder", R"({"id":null})", false},
      {"deleteVoiceBuilder", R"({"id":"b2"})", true},
      {"deleteVoice", "null", false},
      {"deleteVoice", R"({"id":1})", false},
      {"deleteVoice", R"({"id":"voice-1"})", true},
  };
  for (const Case& c : cases) {
    const QString method = QLatin1String(c.method);
    SCOPED_TRACE(c.method + (": " + c.params.value_or("absent")).toStdString());
    // Only /api/v1/ requests are counted, so the count shows whether the manager reached the
    // backend. A refused call must leave it unchanged, and an accepted one must raise it.
    const size_t before = backendRequests();
    const QJsonValue result = resultOf(u"voices."_s + method, c.params);
    if (c.valid) {
      // An accepted call may still get another reply than success, so only INVALID_PARAMS is ruled
      // out here.
      EXPECT_FALSE(result.toString().startsWith(u"INVALID_PARAMS"_s))
          << jsonText(result).toStdString();
      EXPECT_GT(backendRequests(), before);
    } else {
      EXPECT_EQ(result, QJsonValue(u"INVALID_PARAMS: Invalid parameters for "_s + method));
      EXPECT_EQ(backendRequests(), before) << "the manager was called";
    }
  }
}

TEST_F(BridgeVoiceMethodsTest, UpdatesABuilderWithWhatItsDataHolds) {
  struct Case {
    const char* data;
    const char* sent;
  };
  // Every update sends voiceBuilderId and raw_data, and raw_data stays null unless data holds an
  // object rawData. A string rawData is dropped just like a name that is not a string. In the last
  // case only the string, the number and the all-string list survive.
  const QList<Case> cases = {
      {"{}", R"({"voiceBuilderId":"b1","raw_data":null})"},
      // A name of another type is left out, not refused.
      {R"({"name":5,"rawData":"x"})", R"({"voiceBuilderId":"b1","raw_data":null})"},
      {R"({"name":"Crisp"})", R"({"voiceBuilderId":"b1","name":"Crisp","raw_data":null})"},
      // Only the kinds a builder holds: nested objects and mixed lists drop out.
      {R"({"rawData":{"tone":"dry","count":3,"tags":["a","b"],"nested":{"x":1},"mixed":[1,"a"]}})",
       R"({"voiceBuilderId":"b1","raw_data":{"tone":"dry","count":3,"tags":["a","b"]}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    // A successful update replies with null.
    EXPECT_EQ(resultOf(u"voices.updateVoiceBuilder"_s,
                       QByteArray(R"({"id":"b1","data":)") + c.data + '}'),
              kNull);
    // lastBody takes the latest PATCH to that path, so each case checks the request it has just
    // caused.
    EXPECT_EQ(lastBody("PATCH", "/api/v1/voice-builder"), compact(c.sent));
  }
}

TEST_F(BridgeVoiceMethodsTest, AFailedOperationRepliesTheManagersText) {
  const std::string refusal =
      R"({"error":{"code":"E","message":"Voice store unavailable","timestamp":1700000000}})";
  // The same delete runs twice, so two failures are scripted. The first goes straight through the
  // manager to learn its error text, and the second goes through the bridge, which must reply that
  // text after "INTERNAL_ERROR: ".
  standIn.scriptNext("DELETE", "/api/v1/voice", {.status = 500, .body = refusal});
  standIn.scriptNext("DELETE", "/api/v1/voice", {.status = 500, .body = refusal});
  const Result<> direct = test::await(voices->deleteVoice(u"voice-1"_s));
  ASSERT_FALSE(direct.has_value());
  EXPECT_EQ(resultOf(u"voices.deleteVoice"_s, R"({"id":"voice-1"})"),
            QJsonValue(u"INTERNAL_ERROR: "_s + direct.error().description()));
  // Not found is a failure too.
  EXPECT_EQ(resultOf(u"voices.generateVoice"_s, R"({"builderId":"nobody"})").toString().left(15),
            u"INTERNAL_ERROR:"_s);
}

TEST_F(BridgeVoiceMethodsTest, ListsReplyAndTheirChangeEventFollows) {
  // The seeded voice as the page sees it, with camelCase keys, the signed-in user's id and an
  // explicit null deletedAt.
  const QString voiceRecord =
      compact(R"({"id":"voice-1","userId":")" + QByteArray::fromStdString(userId) +
              R"(","voiceGroupId":"g1","version":2,"createdAt":"2024-01-01T00:00:00.000000Z",)"
              R"("updatedAt":"2024-01-01T00:00:00.000000Z","rawData":{"name":"Warm"},)"
              R"("voiceBuilderId":"b1","deletedAt":null})");
  qsizetype from = outbox.messages.size();
  ask(u"voices.getAllVoices"_s, "{}");
  const auto normal = [](const QString& json) { return compact(json.toUtf8().constData()); };
  // The answer comes first and VOICES_CHANGED with the same list follows it. Exactly two messages
  // since `from` shows nothing else was posted.
  EXPECT_EQ(
      postedSince(from),
      (QStringList{normal(uR"({"id":"r1","result":[)"_s + voiceRecord + u"]}"_s),
                   normal(uR"({"type":"VOICES_CHANGED","payload":[)"_s + voiceRecord + u"]}"_s)}));

  from = outbox.messages.size();
  // No "params" key at all is accepted for this list method.
  const QJsonArray builders = ask(u"voices.getAllVoiceBuilders"_s).value(u"result").toArray();
  ASSERT_EQ(builders.size(), 2);
  EXPECT_EQ(builders[0].toObject().value(u"id"), QJsonValue(u"b1"_s)) << "most recent first";
  EXPECT_EQ(builders[1].toObject().value(u"rawData"), kNull);
  // One answer plus one BUILDERS_CHANGED event.
  ASSERT_EQ(postedSince(from).size(), 2);
  EXPECT_TRUE(postedSince(from)[1].contains(uR"("type":"BUILDERS_CHANGED")"_s));

  // A new builder and a generated voice are bare ids, and change no list.
  from = outbox.messages.size();
  // null params are accepted here, and the reply is the new builder's id as a string.
  const QJsonValue created = resultOf(u"voices.createVoiceBuilder"_s, "null");
  ASSERT_TRUE(created.isString());
  EXPECT_FALSE(created.toString().isEmpty());
  const QJsonValue generated = resultOf(u"voices.generateVoice"_s,
                                        R"({"builderId":")" + created.toString().toUtf8() + "\"}");
  EXPECT_TRUE(generated.isString()) << jsonText(generated).toStdString();
  // Two messages for two calls means both are bare answers, with no change event between or after
  // them.
  EXPECT_EQ(postedSince(from).size(), 2) << postedSince(from).join(u'\n').toStdString();
}

TEST_F(BridgeVoiceMethodsTest, WithTheServiceDownTheListsAreTheOnesHeld) {
  // Nothing has been loaded yet, so the failed fetch answers with an empty list.
  standIn.scriptNext("GET", "/api/v1/voice", {.status = 503, .body = "{}"});
  EXPECT_EQ(resultOf(u"voices.getAllVoices"_s), QJsonValue(QJsonArray()));

  const QJsonValue loaded = resultOf(u"voices.getAllVoices"_s);
  ASSERT_EQ(loaded.toArray().size(), 1);
  // After one successful load, a dropped connection answers with that same loaded list.
  standIn.scriptNext("GET", "/api/v1/voice", {.dropConnection = true});
  EXPECT_EQ(resultOf(u"voices.getAllVoices"_s), loaded);
  // Builders were never loaded in this test, so their failed fetch gives an empty list.
  standIn.scriptNext("GET", "/api/v1/voice-builder", {.status = 500, .body = "{}"});
  EXPECT_EQ(resultOf(u"voices.getAllVoiceBuilders"_s), QJsonValue(QJsonArray()));
}

}  // namespace
}  // namespace velto
