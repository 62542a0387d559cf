#include <gtest/gtest.h>

#include <QJsonDocument>

#include "TestSupport.h"
#include "core/Json.h"
#include "service/ResponseEnvelope.h"
#include "service/UsageLimitResponse.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

// Where decoding the body failed, or "ok".
template <class T>
QString outcome(const char* body) {
  const auto decoded = json::decodeBytes<T>(body);
  if (decoded) return u"ok"_s;
  const auto* error = decoded.error().template as<json::DecodingError>();
  return error ? error->path + u": "_s + error->reason : decoded.error().description();
}

TEST(ResponseEnvelopeTest, DataIsRequiredAndItsFailuresAreNamedUnderIt) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"data":{"remaining":1,"quota":2,"currentUsage":1},"meta":{}})", "ok"},
      {R"({"remaining":1,"quota":2,"currentUsage":1})", "data: is missing"},
      {R"({"data":null})", "data: is null"},
      {R"({"data":[]})", "data: is not an object"},
      {R"({"data":{"remaining":1,"quota":2.5,"currentUsage":1}})", "data.quota: is not an integer"},
      {R"([{"data":{}}])", ": is not an object"},
  };
  for (const auto& [body, expected] : cases) {
    EXPECT_EQ(outcome<UsageLimitResponse>(body), QString::fromUtf8(expected)) << body;
  }
}

TEST(ResponseEnvelopeTest, APayloadReaderOfTheCallersChoice) {
  const auto readName = [](const QJsonValue& value) -> Result<QString> {
    if (!value.isString() || value.toString().isEmpty()) {
      return fail(json::DecodingError{u"name"_s, u"is empty"_s});
    }
    return value.toString();
  };
  const auto named = ResponseEnvelope<QString>::read(
      QJsonDocument::fromJson(R"({"data":"Drafts"})").object(), readName);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->data, u"Drafts"_s);

  const auto empty =
      ResponseEnvelope<QString>::read(QJsonDocument::fromJson(R"({"data":""})").object(), readName);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().as<json::DecodingError>()->path, u"data.name"_s);
}

TEST(ResponseEnvelopeTest, WritesWhatItReads) {
  const UsageLimitResponse usage{UsageLimitData{40, 9007199254740991, 60}};
  const auto reread = UsageLimitResponse::fromJson(usage.toJson());
  ASSERT_TRUE(reread);
  EXPECT_EQ(*reread, usage);
}

}  // namespace
}  // namespace velto
