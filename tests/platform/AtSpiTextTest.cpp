// How offsets on the accessibility bus become UTF-16 offsets, for the three ways applications
// count them.
#include <gtest/gtest.h>

#include <QList>

#include "platform/x11/AtSpiText.h"

namespace velto {
namespace {

// "a😀b": the emoji is one code point and two UTF-16 units.
const QString kText = QStringLiteral("a\U0001F600b");

TEST(AtSpiText, ConvertsEachApplicationsOffsets) {
  struct Case {
    const char* counting;
    QString given;
    int characterCount;
    QList<int> offsets;         // the application's offsets: before a, emoji, b, after b
    QList<qsizetype> expected;  // the same places in UTF-16 units of kText
  };
  const QList<Case> cases{
      {"code points (GTK, Chromium)", kText, 3, {0, 1, 2, 3}, {0, 1, 3, 4}},
      {"UTF-16 units (Qt)", kText, 4, {0, 1, 3, 4}, {0, 1, 3, 4}},
      {"UTF-16 units with padding (Firefox)",
       QStringLiteral("a\U0001F600\uFEFFb"),
       4,
       {0, 1, 3, 4},
       {0, 1, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counting);
    const AtSpiText text(c.given, c.characterCount);
    EXPECT_EQ(text.text(), kText);
    for (qsizetype i = 0; i < c.offsets.size(); ++i) {
      EXPECT_EQ(text.toUtf16(c.offsets[i]), c.expected[i]) << "offset " << c.offsets[i];
      EXPECT_EQ(text.fromUtf16(c.expected[i]), c.offsets[i]) << "utf-16 " << c.expected[i];
    }
    // Offsets past either end stay inside the text.
    EXPECT_EQ(text.toUtf16(-1), 0);
    EXPECT_EQ(text.toUtf16(99), kText.size());
  }
}

// Chromium converts a text area's selection to code points twice: after the emoji each offset is
// one early.
TEST(AtSpiText, ReadsOffsetsConvertedTwice) {
  const AtSpiText text(kText, 3);
  EXPECT_EQ(text.twiceConvertedToUtf16(0), 0);  // before a
  EXPECT_EQ(text.twiceConvertedToUtf16(1), 1);  // before the emoji
  EXPECT_EQ(text.twiceConvertedToUtf16(2), 4);  // after b: given as 2
  const AtSpiText plain(QStringLiteral("abc"), 3);
  EXPECT_EQ(plain.twiceConvertedToUtf16(2), 2);
}

TEST(AtSpiText, TextWithoutSupplementaryCharactersIsTakenAsItIs) {
  // A U+FEFF the user typed stays; the counts agree whatever the application counts.
  const QString given = QStringLiteral("zero\uFEFFwidth");
  const AtSpiText text(given, static_cast<int>(given.size()));
  EXPECT_EQ(text.text(), given);
  EXPECT_EQ(text.toUtf16(5), 5);
  EXPECT_EQ(text.fromUtf16(5), 5);
}

}  // namespace
}  // namespace velto
