#include <gtest/gtest.h>

#include <QString>

#include "core/Unicode.h"

namespace velto {
namespace {

TEST(Unicode, CountsUserPerceivedCharacters) {
  const std::pair<const char16_t*, qsizetype> cases[] = {
      {u"", 0},
      {u"abc", 3},
      {u"😀🇫🇷", 2},              // an emoji and a flag (a pair of regional indicators)
      {u"e\u0301", 1},          // a base letter with a combining accent
      {u"👨\u200D👩\u200D👧", 1},  // a family joined by zero-width joiners
      {u"\r\n", 1},
      {u"a\nb", 3},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(graphemeCount(QString::fromUtf16(text)), expected)
        << QString::fromUtf16(text).toStdString();
  }
}

TEST(Unicode, TellsWhetherATextHasMoreCharactersThanALimit) {
  const QString accents = QString::fromUtf16(u"e\u0301e\u0301e\u0301");  // 3 of 6 units
  EXPECT_FALSE(hasMoreGraphemesThan(accents, 3));
  EXPECT_TRUE(hasMoreGraphemesThan(accents, 2));
  EXPECT_TRUE(hasMoreGraphemesThan(QString::fromUtf16(u"😀😀"), 1));
  EXPECT_FALSE(hasMoreGraphemesThan(QString::fromUtf16(u"😀😀"), 2));
  EXPECT_FALSE(hasMoreGraphemesThan(QString(), 0));
  EXPECT_TRUE(hasMoreGraphemesThan(QStringLiteral("a"), 0));
}

TEST(Unicode, AcceptsOnlyCanonicalUuids) {
  const std::pair<const char*, bool> cases[] = {
      {"123e4567-e89b-12d3-a456-426614174000", true},
      {"123E4567-E89B-12D3-A456-426614174000", true},
      {"{123e4567-e89b-12d3-a456-426614174000}", false},
      {"123e4567e89b12d3a456426614174000", false},
      {"123e4567-e89b-12d3-a456-42661417400g", false},
      {"123e4567-e89b-12d3-a456-4266141740000", false},
      {"", false},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(isStrictUuid(QString::fromLatin1(text)), expected) << text;
  }
}

}  // namespace
}  // namespace velto
