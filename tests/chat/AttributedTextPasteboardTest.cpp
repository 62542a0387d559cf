#include <gtest/gtest.h>

#include "chat_model/AttributedTextPasteboard.h"
#include "core/AttributedTextFormats.h"
#include "core/Rtf.h"
#include "platform/sim/MemoryClipboard.h"

namespace velto {
namespace {

const Color kBlue = Color::rgba(Qt::blue);

TEST(InsertCursorMarker, MarksTheCaretWithTheAttributesBesideIt) {
  AttributedText text(QStringLiteral("ab"), {{attr::bold, true}});
  text.append(AttributedText(QStringLiteral("😀"), {{attr::italic, true}}));

  struct Case {
    qsizetype offset;
    const char* expected;
    const QString& besideKey;
  };
  const Case cases[] = {
      {0, "|ab😀", attr::bold},
      {1, "a|b😀", attr::bold},
      {2, "ab|😀", attr::bold},
      {4, "ab😀|", attr::italic},  // at the end: the attributes of the last character
  };
  for (const Case& c : cases) {
    const AttributedText marked = insertCursorMarker(text, c.offset, kBlue);
    EXPECT_EQ(marked.text(), QString::fromUtf8(c.expected)) << c.offset;
    const Attributes mark = marked.attributesAt(c.offset);
    EXPECT_TRUE(mark.value(c.besideKey).toBool()) << c.offset;
    EXPECT_EQ(mark.value(attr::foreground).value<Color>(), kBlue);
    EXPECT_EQ(mark.value(attr::background).value<Color>(), kBlue.withAlpha(0.2));
  }
  EXPECT_EQ(text.text(), QStringLiteral("ab😀")) << "the receiver is not changed";

  const AttributedText alone = insertCursorMarker(AttributedText(), 0, kBlue);
  EXPECT_EQ(alone.text(), QStringLiteral("|"));
  EXPECT_EQ(alone.attributesAt(0).keys(), (QStringList{attr::background, attr::foreground}));
}

TEST(InsertCursorMarker, AnOffsetOutsideTheTextChangesNothing) {
  const AttributedText text(QStringLiteral("abc"));
  EXPECT_EQ(insertCursorMarker(text, -1, kBlue), text);
  EXPECT_EQ(insertCursorMarker(text, 4, kBlue), text);
}

TEST(CopyToPasteboard, OffersOneItemAsPlainTextRtfAndHtml) {
  MemoryClipboard clipboard;
  clipboard.offer({{QStringLiteral("image/png"), "earlier"}});
  // A line break inside the paragraph: a line feed in plain text, kept by RTF and HTML.
  AttributedText text(QStringLiteral("Plain\u2028"));
  text.append(AttributedText(QStringLiteral("bold 😀"), {{attr::bold, true}}));

  copyToPasteboard(text, clipboard);
  ASSERT_EQ(clipboard.formats(), (QStringList{"text/plain", "text/rtf", "text/html"}));
  EXPECT_EQ(clipboard.readText(), QStringLiteral("Plain\nbold 😀"));
  auto rtf = rtf::read(*clipboard.read(QStringLiteral("text/rtf")));
  ASSERT_TRUE(rtf);
  EXPECT_EQ(*rtf, text);
  const AttributedText html =
      formats::fromHtml(formats::decodeHtml(*clipboard.read(QStringLiteral("text/html"))));
  EXPECT_EQ(html.text(), text.text());
  EXPECT_TRUE(html.attributesAt(6).value(attr::bold).toBool());
}

}  // namespace
}  // namespace velto
