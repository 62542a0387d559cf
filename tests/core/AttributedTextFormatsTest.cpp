#include <gtest/gtest.h>

#include <QFile>
#include <QTextBlock>
#include <QTextDocument>

#include "core/AttributedTextFormats.h"
#include "core/Unicode.h"

namespace velto {
namespace {

QString fixture(const char* name) {
  QFile file(QStringLiteral(VELTO_FIXTURES "/html/") + QLatin1String(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return formats::decodeHtml(file.readAll());
}

// The attributes over the first occurrence of a piece of the text.
Attributes attributesOf(const AttributedText& text, const QString& piece) {
  const qsizetype at = text.text().indexOf(piece);
  EXPECT_GE(at, 0) << piece.toStdString();
  return text.attributesAt(at);
}

// No run starts inside a user-perceived character.
void expectRunsOnGraphemes(const AttributedText& text) {
  const QList<qsizetype> boundaries = graphemeBoundaries(text.text());
  for (const auto& run : text.runs()) {
    EXPECT_TRUE(boundaries.contains(run.start)) << run.start;
  }
}

TEST(AttributedTextFormats, HtmlImportKeepsTheDocumentsPlainTextAndItsFormatting) {
  const QString html = QStringLiteral(
      "<p>a<strike>b</strike><del>c</del><s>d</s> <a href=\"https://example.com\">link</a> "
      "<span style=\"color:#c00000\">red</span></p>"
      "<p style=\"margin:0; text-align: justify\">line<br>break</p>"
      "<p style=\"white-space: pre-wrap\">x\r\ny e<b>&#769;</b> 😀<i>z</i></p>");
  const AttributedText text = formats::fromHtml(html);

  QTextDocument document;
  document.setHtml(html);
  EXPECT_EQ(text.text(), document.toPlainText());
  EXPECT_TRUE(text.text().contains(QStringLiteral("line\nbreak")));

  for (const char* struck : {"b", "c", "d"}) {
    EXPECT_EQ(attributesOf(text, QString::fromLatin1(struck)).value(attr::strikethrough).toInt(),
              int(LineStyle::single))
        << struck;
  }
  EXPECT_EQ(attributesOf(text, QStringLiteral("link")).value(attr::link).toString(),
            QStringLiteral("https://example.com"));
  EXPECT_EQ(attributesOf(text, QStringLiteral("red")).value(attr::foreground).value<Color>(),
            Color::rgba(QColor(0xc0, 0, 0)));
  EXPECT_EQ(attributesOf(text, QStringLiteral("break")).value(attr::alignment).toInt(),
            int(Alignment::justified));
  // The accent on its own in bold would split "é"; it takes the attributes of its base letter.
  expectRunsOnGraphemes(text);
  EXPECT_FALSE(attributesOf(text, QStringLiteral("e\u0301")).contains(attr::bold));
}

TEST(AttributedTextFormats, ReadsWhatApplicationsPutOnTheClipboard) {
  for (const char* name : {"qt-textedit-copy.html", "chromium-copy.html"}) {
    const QString html = fixture(name);
    const AttributedText text = formats::fromHtml(html);
    QTextDocument document;
    document.setHtml(html);
    EXPECT_EQ(text.text(), document.toPlainText()) << name;
    EXPECT_TRUE(attributesOf(text, QStringLiteral("bold")).value(attr::bold).toBool()) << name;
    EXPECT_TRUE(attributesOf(text, QStringLiteral("italic")).value(attr::italic).toBool()) << name;
    EXPECT_EQ(attributesOf(text, QStringLiteral("struck")).value(attr::strikethrough).toInt(),
              int(LineStyle::single))
        << name;
    EXPECT_EQ(attributesOf(text, QStringLiteral("link")).value(attr::link).toString(),
              QStringLiteral("https://example.com/a?b=1"))
        << name;
    EXPECT_EQ(attributesOf(text, QStringLiteral("Centred")).value(attr::alignment).toInt(),
              int(Alignment::center))
        << name;
    EXPECT_TRUE(text.text().contains(QStringLiteral("😀 👨\u200D👩\u200D👧"))) << name;
    expectRunsOnGraphemes(text);
  }
  // Chromium writes justification as CSS, which Qt's reader alone would lose.
  const AttributedText web = formats::fromHtml(fixture("chromium-copy.html"));
  EXPECT_EQ(attributesOf(web, QStringLiteral("Justified")).value(attr::alignment).toInt(),
            int(Alignment::justified));
}

TEST(AttributedTextFormats, DecodesHtmlBytesWithByteOrderMarksAndTrailingNuls) {
  const QString expected = QStringLiteral("<b>café</b>");
  EXPECT_EQ(formats::decodeHtml("\xEF\xBB\xBF<b>caf\xC3\xA9</b>" + QByteArray(2, '\0')), expected);
  QByteArray utf16("\xFF\xFE", 2);
  for (QChar c : expected)
    utf16 += QByteArray::fromRawData(reinterpret_cast<const char*>(&c), 2);
  EXPECT_EQ(formats::decodeHtml(utf16 + QByteArray(2, '\0')), expected);
  EXPECT_EQ(formats::fromHtml(QStringLiteral("\uFEFF<p>x</p>") + QChar(0)).text(),
            QStringLiteral("x"));
}

TEST(AttributedTextFormats, HtmlRoundTripKeepsTextAndFormatting) {
  AttributedText text(QStringLiteral("Plain "));
  text.append(AttributedText(QStringLiteral("bold"), {{attr::bold, true}, {attr::fontSize, 14.0}}));
  text.append(AttributedText(QStringLiteral("\n")));
  text.append(AttributedText(QStringLiteral("centred 😀"),
                             {{attr::alignment, int(Alignment::center)}, {attr::italic, true}}));
  const AttributedText back = formats::fromHtml(formats::toHtml(text));
  EXPECT_EQ(back.text(), text.text());
  EXPECT_TRUE(attributesOf(back, QStringLiteral("bold")).value(attr::bold).toBool());
  EXPECT_EQ(attributesOf(back, QStringLiteral("bold")).value(attr::fontSize).toDouble(), 14.0);
  EXPECT_EQ(attributesOf(back, QStringLiteral("centred")).value(attr::alignment).toInt(),
            int(Alignment::center));
}

TEST(AttributedTextFormats, ExportedColoursDropTheTextColourAndTakeLightValues) {
  AttributedText text(QStringLiteral("normal"),
                      {{attr::foreground, QVariant::fromValue(Color::named(Color::Named::text))}});
  text.append(
      AttributedText(QStringLiteral("removed"),
                     {{attr::foreground, QVariant::fromValue(Color::named(Color::Named::red))},
                      {attr::strikethrough, int(LineStyle::single)}}));
  const auto exported = formats::toTextDocument(text, formats::ColorUse::exchange);
  const QTextBlock block = exported->begin();
  auto fragment = block.begin().fragment();
  EXPECT_FALSE(fragment.charFormat().hasProperty(QTextFormat::ForegroundBrush));
  fragment = (++block.begin()).fragment();
  EXPECT_EQ(fragment.charFormat().foreground().color(),
            Color::named(Color::Named::red).resolve(Appearance::light));
  EXPECT_TRUE(fragment.charFormat().fontStrikeOut());

  const auto shown = formats::toTextDocument(text, formats::ColorUse::display, Appearance::dark);
  EXPECT_EQ((++shown->begin().begin()).fragment().charFormat().foreground().color(),
            Color::named(Color::Named::red).resolve(Appearance::dark));
  EXPECT_EQ(shown->toPlainText(), text.text());
}

}  // namespace
}  // namespace velto
