/*
 * Tests the RTF reader on files written by word processors, and the writer by writing text and
 * reading it back. Further tests probe Unicode escapes, code pages and malformed input. fixture
 * loads a file from the directory that the VELTO_FIXTURES macro names at build time. attributesOf
 * returns the attributes at the first occurrence of a piece of text and fails the test when the
 * piece is absent. kBody holds the fixtures' shared text, with its list numbers left as %1 and %2
 * because each writer formats them differently.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "TestSupport.h"
#include "core/BlockAttributes.h"
#include "core/Rtf.h"

namespace velto {
namespace {

QByteArray fixture(const char* name) {
  // VELTO_FIXTURES is a string literal joined at compile time with the "/rtf/" subdirectory.
  QFile file(QStringLiteral(VELTO_FIXTURES "/rtf/") + QLatin1String(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll();
}

Attributes attributesOf(const AttributedText& text, const QString& piece) {
  const qsizetype at = text.text().indexOf(piece);
  EXPECT_GE(at, 0) << piece.toStdString();
  return text.attributesAt(at);
}

const QString kBody = QStringLiteral(
    "Plain bold italic underline struck red highlight a link.\n"
    "•\tFirst bullet\n•\tSecond bullet\n"
    "%1.\tFirst number\n%2.\tSecond number\n"
    "Café naïve Ærø – “quotes” 日本語のテキスト 😀 👨\u200D👩\u200D👧 end.\n"
    "Before tab and a line\u2028break inside.\n"
    "Centred line.\n");

TEST(Rtf, ReadsWhatWordProcessorsWrite) {
  struct Case {
    const char* name;
    QString text;
    bool colours;  // the writer kept the colours of the source
  };
  const Case cases[] = {
      {"libreoffice.rtf", kBody.arg(QStringLiteral(" 1"), QStringLiteral(" 2")), true},
      {"pandoc.rtf",
       QStringLiteral("Fixture\n\n") + kBody.arg(QStringLiteral("1"), QStringLiteral("2")), false},
  };
  for (const Case& c : cases) {
    auto text = rtf::read(fixture(c.name));
    ASSERT_TRUE(text) << c.name << ": " << text.error().description().toStdString();
    EXPECT_EQ(text->text(), c.text) << c.name;
    EXPECT_FALSE(text->text().contains(u'?')) << c.name << ": a fallback character leaked";
    EXPECT_TRUE(attributesOf(*text, QStringLiteral("bold")).value(attr::bold).toBool()) << c.name;
    EXPECT_TRUE(attributesOf(*text, QStringLiteral("italic")).value(attr::italic).toBool())
        << c.name;
    EXPECT_EQ(attributesOf(*text, QStringLiteral("underline")).value(attr::underline).toInt(),
              int(LineStyle::single))
        << c.name;
    EXPECT_EQ(attributesOf(*text, QStringLiteral("struck")).value(attr::strikethrough).toInt(),
              int(LineStyle::single))
        << c.name;
    EXPECT_EQ(attributesOf(*text, QStringLiteral("a link")).value(attr::link).toString(),
              QStringLiteral("https://example.com/page?x=1"))
        << c.name;
    EXPECT_FALSE(attributesOf(*text, QStringLiteral("Plain")).contains(attr::bold)) << c.name;
    // Colours, alignment and font family are checked only for the writer that kept them.
    if (c.colours) {
      EXPECT_EQ(attributesOf(*text, QStringLiteral("red")).value(attr::foreground).value<Color>(),
                Color::rgba(QColor(0xc0, 0, 0)));
      EXPECT_EQ(
          attributesOf(*text, QStringLiteral("highlight")).value(attr::background).value<Color>(),
          Color::rgba(QColor(0xff, 0xff, 0)));
      EXPECT_EQ(attributesOf(*text, QStringLiteral("Centred")).value(attr::alignment).toInt(),
                int(Alignment::center));
      EXPECT_EQ(attributesOf(*text, QStringLiteral("Plain")).value(attr::fontFamily).toString(),
                QStringLiteral("DejaVu Serif"));
    }
  }
}

// A word processor's copy names each paragraph's style in its style sheet: the paragraphs keep it
// by name, beside the characters' own bold, italic and underline.
TEST(Rtf, ReadsEachParagraphsStyleByName) {
  const QString words = QStringLiteral(
      "Project notes\nWe will recieve the new desks on Monday and all of it.\nSecond body line "
      "here.");
  const struct {
    const char* name;
    const char* heading;
    QString text;
  } cases[] = {{"abiword-styles.rtf", "heading 1", words + u'\n'},
               {"libreoffice-styles.rtf", "Heading 1", words}};
  for (const auto& [name, heading, expected] : cases) {
    SCOPED_TRACE(name);
    auto text = rtf::read(fixture(name));
    ASSERT_TRUE(text) << text.error().description().toStdString();
    EXPECT_EQ(text->text(), expected);
    const std::pair<const char*, const char*> paragraphs[] = {
        {"Project", heading}, {"recieve", "Normal"}, {"Second", "Normal"}};
    for (const auto& [piece, style] : paragraphs) {
      EXPECT_EQ(attributesOf(*text, QString::fromUtf8(piece)).value(attr::paragraphStyle),
                QString::fromUtf8(style))
          << piece;
    }
    // Its break too: the style is the whole paragraph's.
    EXPECT_EQ(text->attributesAt(text->text().indexOf(u'\n')).value(attr::paragraphStyle),
              QString::fromUtf8(heading));
    EXPECT_TRUE(attributesOf(*text, QStringLiteral("new desks")).value(attr::bold).toBool());
    EXPECT_TRUE(attributesOf(*text, QStringLiteral("Monday")).value(attr::italic).toBool());
    EXPECT_TRUE(attributesOf(*text, QStringLiteral("all")).contains(attr::underline));
  }
}

TEST(Rtf, WhatItWritesReadsBackUnchanged) {
  // Paragraph styles by name (one not in ASCII); the last paragraph has none.
  const QString heading = QStringLiteral("Überschrift 1");
  const QString body = QStringLiteral("Normal");
  // Braces, a backslash and a tab must be escaped on writing and restored on reading.
  AttributedText text(QStringLiteral("Plain {braces} \\ and\ttab "),
                      {{attr::fontFamily, QStringLiteral("DejaVu Sans")},
                       {attr::fontSize, 12.5},
                       {attr::paragraphStyle, heading}});
  text.append(
      AttributedText(QStringLiteral("bold red"),
                     {{attr::bold, true},
                      {attr::foreground, QVariant::fromValue(Color::rgba(QColor(200, 10, 20)))},
                      {attr::paragraphStyle, heading}}));
  text.append(AttributedText(QStringLiteral(" 日本語 😀 👨\u200D👩\u200D👧 line\u2028break\n"),
                             {{attr::paragraphStyle, heading}}));
  text.append(
      AttributedText(QStringLiteral("centred, "), {{attr::alignment, int(Alignment::center)},
                                                   {attr::italic, true},
                                                   {attr::paragraphStyle, body}}));
  text.append(AttributedText(QStringLiteral("linked"),
                             {{attr::alignment, int(Alignment::center)},
                              {attr::link, QStringLiteral("https://example.com/?q=x&y=1")},
                              {attr::underline, int(LineStyle::single)},
                              {attr::paragraphStyle, body}}));
  text.append(AttributedText(QStringLiteral("\n"), {{attr::alignment, int(Alignment::center)},
                                                    {attr::paragraphStyle, body}}));
  // This last paragraph has no paragraph style but sets a line spacing.
  text.append(
      AttributedText(QStringLiteral("struck on yellow"),
                     {{attr::strikethrough, int(LineStyle::single)},
                      {attr::background, QVariant::fromValue(Color::rgba(QColor(255, 255, 0)))},
                      {attr::lineSpacing, 18.0}}));

  const QByteArray written = rtf::write(text);
  // Every byte must be below 0x80, so all non-ASCII text has to go out as escapes.
  for (const char byte : written) {
    ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << "RTF is 7-bit";
  }
  // U+1F600 is the surrogate pair D83D DE00. Written as signed 16-bit values, these are 55357 -
  // 65536 = -10179 and 56832 - 65536 = -8704.
  EXPECT_TRUE(written.contains("\\u-10179?\\u-8704?")) << "😀 as a surrogate pair";
  // A receiver gives a run that leaves a switch out the format of the text it replaces.
  EXPECT_TRUE(written.contains("\\b0\\i0\\ulnone\\strike0 Plain")) << written.toStdString();
  // Each paragraph says its style, which the style sheet names.
  EXPECT_TRUE(written.contains("{\\stylesheet{\\s1 \\u220?berschrift 1;}{\\s2 Normal;}}"))
      << written.toStdString();
  auto back = rtf::read(written);
  ASSERT_TRUE(back) << back.error().description().toStdString();
  EXPECT_EQ(back->text(), text.text());
  // Comparing runs checks that every boundary and attribute, not just the characters, survives the
  // round trip.
  EXPECT_EQ(back->runs(), text.runs());
}

TEST(Rtf, ReadsUnicodeAndCodePageCharacters) {
  const std::pair<const char*, const char16_t*> cases[] = {
      {"{\\rtf1 a\\u8364?b}", u"a€b"},
      {"{\\rtf1\\uc2 a\\u8364XYb}", u"a€b"},
      {"{\\rtf1\\uc0 a\\u8364 b}", u"a€b"},
      {"{\\rtf1 {\\uc3 \\u8364ab}c}", u"€c"},  // the fallback ends with its group
      {"{\\rtf1 \\u-10179?\\u-8704?}", u"😀"},
      {"{\\rtf1\\ansi\\ansicpg1251 \\'e0\\'e1}", u"аб"},
      {"{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0}", u"あ"},
      {"{\\rtf1\\ansi caf\\'e9 \\~x\\emdash y\\tab z}", u"café \u00a0x—y\tz"},
      {"{\\rtf1 {\\*\\unknown hidden}{\\info{\\title T}}shown}", u"shown"},
  };
  for (const auto& [input, expected] : cases) {
    auto text = rtf::read(QByteArray(input));
    ASSERT_TRUE(text) << input;
    EXPECT_EQ(text->text(), QString::fromUtf16(expected)) << input;
  }
}

TEST(Rtf, MalformedInputCannotBeReadButNeverCrashes) {
  // 300 extra opening braces exceed the nesting limit. The 12-digit number and the 40-letter
  // control word exceed their length limits.
  const std::pair<QByteArray, const char*> cases[] = {
      {"", "it does not start with {\\rtf"},
      {"plain text", "it does not start with {\\rtf"},
      {"{\\rtf1 cut off", "it ends before its groups are closed"},
      {"{\\rtf1 {\\b bold}", "it ends before its groups are closed"},
      {"{\\rtf1" + QByteArray(300, '{') + "x" + QByteArray(301, '}'), "it is nested too deeply"},
      {"{\\rtf1 \\fs123456789012 x}", "a number is too long"},
      {"{\\rtf1 \\" + QByteArray(40, 'a') + " x}", "a control word is too long"},
  };
  for (const auto& [input, reason] : cases) {
    auto text = rtf::read(input);
    ASSERT_FALSE(text) << input.left(40).toStdString();
    EXPECT_EQ(text.error().description(),
              QStringLiteral("The RTF text cannot be read: ") + QString::fromLatin1(reason));
  }
  // Input cut off in the middle of an escape must fail rather than read past the end.
  for (const QByteArray& truncated :
       {QByteArray("{\\rtf1 x\\"), QByteArray("{\\rtf1 x\\'4"), QByteArray("{\\rtf1 x\\u")}) {
    EXPECT_FALSE(rtf::read(truncated)) << truncated.toStdString();
  }
  // The explicit length of 17 keeps the embedded NUL bytes. Everything after the closing brace of
  // the document is ignored.
  auto trailing = rtf::read(QByteArray("{\\rtf1 ok}\0\0after", 17));
  ASSERT_TRUE(trailing);
  EXPECT_EQ(trailing->text(), QStringLiteral("ok"));
}

}  // namespace
}  // namespace velto
