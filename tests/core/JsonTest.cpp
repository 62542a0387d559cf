/*
 * Tests the json helpers: decoding typed records through ObjectReader, naming where and why
 * decoding failed, exact integer conversion, depth limits on parsing, a quick reader for
 * single-string objects, and encoding of optional keys. Item and Envelope show the reader's use:
 * fields are read with required or optional, and finish then turns the built value, or the failure
 * the reads met, into a Result. failureOf flattens a failed decode into "path reason" so that each
 * case compares as one string.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "TestSupport.h"
#include "core/Json.h"

namespace velto {
namespace {

struct Item {
  QString id;
  static Result<Item> fromJson(const QJsonValue& value) {
    json::ObjectReader reader(value);
    // The field is read unconditionally; finish decides whether the record or a failure is
    // returned.
    Item item{.id = reader.required<QString>(QStringLiteral("id"))};
    return reader.finish(item);
  }
};

struct Envelope {
  qint64 count = 0;
  std::optional<QString> note;
  QList<Item> items;
  static Result<Envelope> fromJson(const QJsonValue& value) {
    json::ObjectReader reader(value);
    // Designated initializers are evaluated in declaration order, so count is read before note and
    // items.
    Envelope envelope{
        .count = reader.required<qint64>(QStringLiteral("count")),
        .note = reader.optional<QString>(QStringLiteral("note")),
        .items = reader.required<QList<Item>>(QStringLiteral("items")),
    };
    return reader.finish(envelope);
  }
};

QString failureOf(QByteArrayView body) {
  auto decoded = json::decodeBytes<Envelope>(body);
  if (decoded) return QStringLiteral("decoded");
  // as returns null when the error is of another type, which the fallback text then reports.
  const auto* error = decoded.error().as<json::DecodingError>();
  // A failure at the root has an empty path, which gives the leading space seen in " is not an
  // object".
  return error ? error->path + u' ' + error->reason : QStringLiteral("not a DecodingError");
}

TEST(Json, DecodesARecordWithOptionalKeysAbsentOrNull) {
  auto decoded =
      json::decodeBytes<Envelope>(R"({"count": 2, "items": [{"id": "a"}, {"id": "b"}]})");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->count, 2);
  EXPECT_EQ(decoded->note, std::nullopt);
  ASSERT_EQ(decoded->items.size(), 2);
  EXPECT_EQ(decoded->items[1].id, QStringLiteral("b"));

  // An explicit null is read the same as an absent optional key.
  auto withNull = json::decodeBytes<Envelope>(R"({"count": 0, "note": null, "items": []})");
  ASSERT_TRUE(withNull);
  EXPECT_EQ(withNull->note, std::nullopt);
}

TEST(Json, NamesWhereAndWhyDecodingFailed) {
  // Paths name nested places, as in items[2].id for the third element's missing key. A string "2"
  // and a fraction 1.5 both fail as non-integers.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"items": []})", "count is missing"},
      {R"({"count": null, "items": []})", "count is null"},
      {R"({"count": "2", "items": []})", "count is not an integer"},
      {R"({"count": 1.5, "items": []})", "count is not an integer"},
      {R"({"count": 1, "note": 3, "items": []})", "note is not a string"},
      {R"({"count": 1, "items": {}})", "items is not a list"},
      {R"({"count": 1, "items": [{"id": "a"}, {"id": "b"}, {}]})", "items[2].id is missing"},
      {R"([1, 2])", " is not an object"},
  };
  for (const auto& [body, expected] : cases) {
    EXPECT_EQ(failureOf(body), QString::fromUtf8(expected)) << body;
  }
}

TEST(Json, DescribesTheFailureForTheUser) {
  auto decoded = json::decodeBytes<Envelope>(R"({"items": []})");
  ASSERT_FALSE(decoded);
  // The user-facing description quotes the failing path inside a fixed sentence.
  EXPECT_EQ(decoded.error().description(),
            QStringLiteral("The data couldn't be read because \"count\" is missing."));
}

TEST(Json, KeepsLargeIntegersExactAndRefusesInexactOnes) {
  // 9007199254740991 is 2^53 - 1 and 9223372036854775807 is the qint64 maximum; both must come
  // back exact. "1e3" and "1.0" are accepted because their values are whole. 1e300 exceeds the
  // range, 0.5 has a fraction, and true is not a number.
  const std::pair<const char*, std::optional<qint64>> cases[] = {
      {"9007199254740991", 9007199254740991},
      {"-9007199254740991", -9007199254740991},
      {"9223372036854775807", 9223372036854775807},
      {"1e3", 1000},
      {"1.0", 1},
      {"1e300", std::nullopt},
      {"0.5", std::nullopt},
      {"true", std::nullopt},
  };
  for (const auto& [literal, expected] : cases) {
    auto decoded =
        json::decode<qint64>(QJsonDocument::fromJson("[" + QByteArray(literal) + "]").array()[0]);
    // The Result is turned into an optional so that a failure compares equal to nullopt.
    EXPECT_EQ(decoded ? std::optional(*decoded) : std::nullopt, expected) << literal;
  }
}

TEST(Json, RefusesMalformedAndTooDeeplyNestedText) {
  // Truncated text fails at the root with the parser's message and byte offset.
  EXPECT_EQ(failureOf("{\"count\": "),
            QStringLiteral(" is not valid JSON (unterminated object at offset 10)"));

  // nested(n) writes n opening brackets and then n closing ones, so its depth is n. kMaxDepth must
  // parse, and one level more must not.
  const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
  EXPECT_TRUE(json::parse(nested(json::kMaxDepth)));
  auto tooDeep = json::parse(nested(json::kMaxDepth + 1));
  ASSERT_FALSE(tooDeep);
  EXPECT_EQ(tooDeep.error().as<json::DecodingError>()->reason,
            QStringLiteral("is nested too deeply"));

  // Brackets and quotes inside strings are text, however they are escaped.
  const QByteArray strings = R"(["[[{", "\"[[", "\\", "a\\\"[{"])";
  // wrapped(depth) places the strings array under depth - 1 brackets, making it the depth-th
  // level. The brackets inside its strings must not add to that count.
  const auto wrapped = [&](int depth) {
    return QByteArray(depth - 1, '[') + strings + QByteArray(depth - 1, ']');
  };
  EXPECT_TRUE(json::parse(wrapped(json::kMaxDepth)));
  EXPECT_FALSE(json::parse(wrapped(json::kMaxDepth + 1)));
  // Malformed text is named malformed, also when it is too deep.
  EXPECT_TRUE(failureOf(QByteArray(json::kMaxDepth + 1, '[') + "}")
                  .startsWith(QStringLiteral(" is not valid JSON (")));
}

// The quick reader of `{"delta": "…"}` either reads what the parser reads or leaves the text to it.
TEST(Json, ReadsAnOnlyStringMemberAsTheParserDoes) {
  // absent marks a case where the quick reader gives no value and leaves the text to the full
  // parser.
  const QString absent = QStringLiteral("(parser)");
  const std::vector<std::pair<QByteArray, QString>> cases{
      {R"({"delta":"word "})", QStringLiteral("word ")},
      {" \r\n{ \"delta\" :\t\"\" } \n", QString()},
      {R"({"delta":"Voil\u00e0, caf\u00E9 \"q\" \\ \/ \b\f\n\r\t"})",
       QStringLiteral("Voilà, café \"q\" \\ / \b\f\n\r\t")},
      {"{\"delta\":\"na\xC3\xAFve \xF0\x9F\x98\x80\"}", QStringLiteral("naïve 😀")},
      {R"({"delta":"\u0000\u20ac"})", QString(QChar(0)) + QStringLiteral("€")},
      // Left to the parser: surrogate escapes, other keys, other shapes, and anything it refuses.
      {R"({"delta":"\ud83d\ude00"})", absent},
      {R"({"delta":"and ","extra":1})", absent},
      {R"({"d\u0065lta":"x"})", absent},
      {R"({"delta":1})", absent},
      {R"({"delta":null})", absent},
      {R"({"deltas":"x"})", absent},
      {R"(["delta","x"])", absent},
      {R"({"delta":"x"} x)", absent},
      {R"({"delta":"x")", absent},
      {R"({"delta":"x\q"})", absent},
      {R"({"delta":"x\u12g4"})", absent},
      {R"({"delta":"x\u12"})", absent},
      {"{\"delta\":\"a\tb\"}", absent},
      {"{\"delta\":\"\xC3\"}", absent},
      {"\xEF\xBB\xBF{\"delta\":\"x\"}", absent},
      {"", absent},
  };
  // Whenever the quick reader returns a value, the full parse must yield an object whose only
  // member is that same string.
  for (const auto& [text, expected] : cases) {
    const auto quick = json::onlyStringMember(text, QLatin1StringView("delta"));
    EXPECT_EQ(quick.value_or(absent), expected) << text.toStdString();
    if (!quick) continue;
    const auto parsed = json::parse(text);
    ASSERT_TRUE(parsed) << text.toStdString();
    EXPECT_EQ(parsed->toObject(), QJsonObject({{QStringLiteral("delta"), *quick}}));
  }
}

TEST(Json, LeavesOutAbsentOptionalKeysWhenEncoding) {
  QJsonObject object{{QStringLiteral("big"), qint64{9007199254740991}}};
  // An empty optional adds no key, while an engaged one is encoded as its value.
  json::insertOptional(object, QStringLiteral("absent"), std::optional<QString>{});
  json::insertOptional(object, QStringLiteral("list"), std::optional<QStringList>{{"a", "b"}});
  // The output shows 2^53 - 1 kept as an exact integer and the absent key left out.
  EXPECT_EQ(QJsonDocument(object).toJson(QJsonDocument::Compact),
            QByteArray(R"({"big":9007199254740991,"list":["a","b"]})"));
}

}  // namespace
}  // namespace velto
