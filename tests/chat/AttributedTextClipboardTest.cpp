#include <gtest/gtest.h>

#include "chat_model/AttributedTextClipboard.h"
#include "core/AttributedTextFormats.h"
#include "core/BlockAttributes.h"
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

// The changed part is what the texts do not share at their start and end, on the bounds of
// characters, with one unchanged character beside it that is not a break.
TEST(DocumentChange, IsTheChangedPartWithOneCharacterBesideIt) {
  struct Case {
    const char* name;
    const char* before;
    const char* after;
    qsizetype from;
    qsizetype length;
    const char* part;
  };
  const Case cases[] = {
      {"a word corrected", "We will recieve it", "We will receive it", 10, 3, "cei"},
      {"a word deleted", "one two three", "one three", 4, 5, "t"},
      {"words added at the end", "abc", "abc de", 2, 1, "c de"},
      {"the first character changed", "xbc", "ybc", 0, 2, "yb"},
      {"an emoji changed", "a 😀 b", "a 😃 b", 1, 3, " 😃"},
      {"a paragraph's first character", "one\ntwo", "one\nTwo", 4, 2, "Tw"},
      {"a paragraph's last character", "one\ntwo", "onE\ntwo", 1, 2, "nE"},
      {"across a paragraph break", "one\ntwo", "one, two", 2, 2, "e, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto change = documentChange(AttributedText(QString::fromUtf8(c.before)),
                                       AttributedText(QString::fromUtf8(c.after)));
    ASSERT_TRUE(change);
    EXPECT_EQ(change->from, c.from);
    EXPECT_EQ(change->length, c.length);
    EXPECT_EQ(change->part.text(), QString::fromUtf8(c.part));
  }
  const AttributedText same(QStringLiteral("same"));
  EXPECT_FALSE(documentChange(same, same));
  EXPECT_FALSE(documentChange(AttributedText(), same)) << "an empty field takes it all";
  EXPECT_FALSE(documentChange(same, AttributedText())) << "an empty document replaces it all";
}

// A part within one paragraph goes into the paragraph it is pasted in: no element of its own in
// its HTML, its characters' formatting kept; a part across paragraphs keeps their elements.
TEST(DocumentChange, APartWithinAParagraphHasNoElementOfItsOwn) {
  const Attributes item{{attr::block, QStringLiteral("li")}, {attr::listDepth, 1}};
  AttributedText before(QStringLiteral("We will recieve "), item);
  before.append(AttributedText(
      QStringLiteral("new"),
      {{attr::block, QStringLiteral("li")}, {attr::listDepth, 1}, {attr::bold, true}}));
  AttributedText after = before;
  after.replace(11, 2, AttributedText(QStringLiteral("ei"), item));
  after.replace(16, 1, AttributedText(QStringLiteral("N"), before.attributesAt(16)));
  const auto change = documentChange(before, after);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->part.text(), QStringLiteral("ceive N"));
  const QString html = QString::fromUtf8(partItem(change->part).value(2, {}).second);
  EXPECT_EQ(html, QStringLiteral("<meta charset=\"utf-8\">ceive <b>N</b>"));

  const AttributedText lines(QStringLiteral("one\ntwo"), {{attr::block, QStringLiteral("h2")}});
  const auto across = documentChange(
      lines, AttributedText(QStringLiteral("on\nwo"), {{attr::block, QStringLiteral("h2")}}));
  ASSERT_TRUE(across);
  EXPECT_TRUE(QString::fromUtf8(partItem(across->part).value(2, {}).second).contains(u"<h2>"));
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
