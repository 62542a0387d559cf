/*
 * Checks two readers the bridge uses on a page's params: which JSON numbers count as 64-bit
 * integers, and how a value, present or absent, is written out as text. Each input goes through
 * the same JSON parser the bridge reads page messages with, so the values tested are those a real
 * message would yield.
 */
#include <gtest/gtest.h>

#include <limits>

#include "TestSupport.h"
#include "core/Json.h"
#include "workspace/BridgeParams.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

// The member "v" of {"v": <text>}, read by the parser the bridge reads the page's messages with.
QJsonValue member(const char* text) {
  // Wrapping the fragment as the member of an object lets scalars, null and arrays be parsed as
  // one document; a parse failure is reported and gives an undefined value.
  const auto parsed = json::parse(QByteArray(R"({"v":)") + text + '}');
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed ? parsed->toObject().value(u"v") : QJsonValue();
}

TEST(BridgeParams, AnIntegerIsAWholeNumberInsideTheIntegers) {
  constexpr qint64 max = std::numeric_limits<qint64>::max();
  constexpr qint64 min = std::numeric_limits<qint64>::min();
  // Whole-valued numbers such as 3.0, -0.0 and 1e2 count, while fractions, out-of-range values and
  // non-numbers do not. The exponent forms at the edge differ: 9.223372036854775808e18 is one past
  // the largest qint64 and is refused, while its negative is exactly the smallest and is accepted.
  const std::vector<std::pair<const char*, std::optional<qint64>>> cases = {
      {"3", 3},
      {"3.0", 3},
      {"-0.0", 0},
      {"1e2", 100},
      {"3.5", std::nullopt},
      {"1e20", std::nullopt},
      {"\"7\"", std::nullopt},
      {"null", std::nullopt},
      {"true", std::nullopt},
      {"[7]", std::nullopt},
      {"9223372036854775807", max},
      {"-9223372036854775808", min},
      {"9223372036854775808", std::nullopt},  // one past the largest
      {"9.223372036854775808e18", std::nullopt},
      {"-9.223372036854775808e18", min},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(bridge::integerValue(member(text)), expected);
  }
  // A missing key gives no integer, the same answer as a value of the wrong type.
  EXPECT_EQ(bridge::readInteger(QJsonObject(), u"v"), std::nullopt) << "absent";
}

TEST(BridgeParams, DescribesValuesAsCompactJsonAndAbsentOnesAsNone) {
  // Values are written as compact JSON with object keys reordered, as folderId before id shows. An
  // absent value of either kind is "none", and a present string is given bare, without quotes.
  const std::vector<std::pair<const char*, QString>> cases = {
      {R"("f1")", uR"("f1")"_s},
      {"null", u"null"_s},
      {"7", u"7"_s},
      {R"({"id": "d1", "folderId": [1, 2]})", uR"({"folderId":[1,2],"id":"d1"})"_s},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(bridge::describe(std::optional<QJsonValue>(member(text))), expected);
  }
  EXPECT_EQ(bridge::describe(std::optional<QJsonValue>()), u"none"_s);
  EXPECT_EQ(bridge::describe(std::optional<QString>(u"f1"_s)), u"f1"_s);
  EXPECT_EQ(bridge::describe(std::optional<QString>()), u"none"_s);
}

}  // namespace
}  // namespace velto
