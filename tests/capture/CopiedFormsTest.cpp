#include <gtest/gtest.h>

#include <optional>

#include "CopyFixtures.h"
#include "capture/Capture.h"
#include "capture/CopiedForms.h"
#include "capture/LogLines.h"
#include "core/AttributedTextFormats.h"
#include "core/BlockAttributes.h"
#include "core/Log.h"
#include "core/Rtf.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

AttributedText plainAndBold() {
  AttributedText text(u"plain "_s);
  text.append(AttributedText(u"bold"_s, {{attr::bold, true}}));
  return text;
}

QByteArray html(const AttributedText& text) {
  return formats::toHtml(text).toUtf8();
}

QByteArray nestedPastTheBound(const AttributedText& text) {
  const int depth = formats::kMaxHtmlDepth;
  return QByteArray("<div>").repeated(depth) + html(text) + QByteArray("</div>").repeated(depth);
}

// An RTF whose characters are not the plain text's: a space moved around an emoji, as a word
// processor writes its own.
QByteArray rtfWithAMovedSpace() {
  return rtf::write(AttributedText(u"a😀 b"_s));
}

// Without a desktop: the forms of a copy, as they came off the clipboard, decide the text read.
// The first rich form whose characters agree with the plain text on offer decides; where none
// does, or none can be read, the plain text does and the formatting is said to be lost; the log
// says what was read and why the others were passed over.
TEST(CopiedForms, TheFirstRichFormThatAgreesWithThePlainTextDecides) {
  using namespace capture_log;
  const AttributedText formatted = plainAndBold();
  const QByteArray plain = formatted.text().toUtf8();
  const QByteArray emojiPlain = u"a 😀b"_s.toUtf8();
  QByteArray closedRtf = rtf::write(formatted);
  closedRtf.insert(closedRtf.lastIndexOf('}'), "\\par ");
  struct Case {
    const char* name;
    CopiedForms forms;
    std::optional<QString> text;  // none: nothing read
    bool bold;                    // the formatting was read
    bool formattingNotRead;
    QStringList lines;
  };
  const Case cases[] = {
      {"RTF before HTML",
       {plain, rtf::write(formatted), html(formatted)},
       formatted.text(),
       true,
       false,
       {fromRtf()}},
      {"HTML without plain text",
       {{}, {}, html(formatted)},
       formatted.text(),
       true,
       false,
       {fromHtml()}},
      {"RTF that disagrees, then HTML",
       {emojiPlain, rtfWithAMovedSpace(), html(AttributedText(u"a 😀b"_s))},
       u"a 😀b"_s,
       false,
       false,
       {rtfDisagrees(), fromHtml()}},
      {"RTF that disagrees, no HTML",
       {emojiPlain, rtfWithAMovedSpace(), {}},
       u"a 😀b"_s,
       false,
       true,
       {rtfDisagrees(), fromPlain()}},
      {"RTF that cannot be read",
       {plain, "{\\rtf1 this document never ends", {}},
       formatted.text(),
       false,
       true,
       {rtfUnread(), fromPlain()}},
      {"a closing paragraph break only the RTF has",
       {plain, closedRtf, {}},
       formatted.text(),
       true,
       false,
       {fromRtf()}},
      {"plain text alone", {plain, {}, {}}, formatted.text(), false, false, {fromPlain()}},
      {"nothing", {}, std::nullopt, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log::Capture log;
    bool formattingNotRead = false;
    const auto text = readCopiedText(c.forms, &formattingNotRead);
    ASSERT_EQ(text.has_value(), c.text.has_value());
    if (text) {
      EXPECT_EQ(text->text(), *c.text);
      EXPECT_EQ(text->attributesAt(7).value(attr::bold).toBool(), c.bold);
    }
    EXPECT_EQ(formattingNotRead, c.formattingNotRead);
    EXPECT_EQ(log.lines(), c.lines);
  }

  // HTML past its bounds is passed over, and the log says why and what is read instead.
  for (const bool withPlain : {true, false}) {
    SCOPED_TRACE(withPlain ? "HTML past its bounds" : "HTML past its bounds, no plain text");
    Log::Capture log;
    bool formattingNotRead = false;
    CopiedForms forms{{}, {}, nestedPastTheBound(formatted)};
    if (withPlain) forms.plain = plain;
    const auto text = readCopiedText(forms, &formattingNotRead);
    EXPECT_EQ(text.has_value(), withPlain);
    EXPECT_EQ(formattingNotRead, withPlain);
    EXPECT_TRUE(log.contains(htmlRefused(u"is nested too deeply"_s, withPlain)))
        << log.lines().join(u'\n').toStdString();
  }
}

// Real copies: a browser's paragraphs, read from its HTML, are counted as the field holds them
// (one line feed a paragraph break, where its plain text has a blank line); a word processor
// whose RTF moves a space and whose HTML drops one is read from its plain text.
TEST(CopiedForms, ARealCopyIsReadAsTheFieldHoldsIt) {
  const CopiedForms chromium{test::copyFixture(u"chromium-paragraphs.txt"_s),
                             {},
                             test::copyFixture(u"chromium-paragraphs.html"_s)};
  bool formattingNotRead = true;
  const auto paragraphs = readCopiedText(chromium, &formattingNotRead);
  ASSERT_TRUE(paragraphs);
  EXPECT_EQ(paragraphs->text(), u"Grüße bold 😀 and italic text\nsecond paragraph"_s);
  EXPECT_TRUE(
      paragraphs->attributesAt(paragraphs->text().indexOf(u"bold"_s)).value(attr::bold).toBool());

  const CopiedForms abiword{test::copyFixture(u"abiword-bold-and-emoji.txt"_s),
                            test::copyFixture(u"abiword-bold-and-emoji.rtf"_s),
                            test::copyFixture(u"abiword-bold-and-emoji.html"_s)};
  const auto plainText = readCopiedText(abiword, &formattingNotRead);
  ASSERT_TRUE(plainText);
  EXPECT_EQ(plainText->text(), QString::fromUtf8(*abiword.plain));
  EXPECT_TRUE(formattingNotRead);
}

// Chromium's copy gives every block the page's computed font and colour: read, they are left out
// (written back they would come into the page as a span around every block), while the text's
// own formatting, and a font or colour that is not the same in every paragraph, stays.
TEST(CopiedForms, ThePagesOwnFontAndColourAreNotTheText) {
  const CopiedForms chromium{test::copyFixture(u"chromium-page-font.txt"_s),
                             {},
                             test::copyFixture(u"chromium-page-font.html"_s)};
  const auto text = readCopiedText(chromium, nullptr);
  ASSERT_TRUE(text);
  ASSERT_EQ(text->text(), u"We will go, see this.\none\nend"_s);
  for (const AttributedText::Run& run : text->runs()) {
    for (const QString& key : {attr::fontFamily, attr::fontSize, attr::foreground}) {
      EXPECT_FALSE(run.attributes.contains(key)) << run.start << ' ' << key.toStdString();
    }
  }
  EXPECT_TRUE(text->attributesAt(3).value(attr::bold).toBool());
  EXPECT_EQ(text->attributesAt(16).value(attr::link), u"https://example.com/"_s);

  struct Case {
    const char* html;
    QStringList kept;  // the attributes still on "word"
  };
  const QString page = u"font-family: sans-serif; color: rgb(51, 51, 51)"_s;
  const Case cases[] = {
      // A word of its own colour, a font in one paragraph only, fonts that differ.
      {"<p style='%1'>a <span style='color: red'>word</span></p><p style='%1'>b</p>",
       {attr::foreground}},
      {"<p><span style='font-family: serif'>word</span></p><p>b</p>", {attr::fontFamily}},
      {"<p style='font-family: serif'>word</p><p style='font-family: monospace'>b</p>",
       {attr::fontFamily}},
      {"<p style='%1'>word</p><p style='%1'>b</p>", {}},
  };
  for (const Case& c : cases) {
    const QString html = QString::fromUtf8(c.html).arg(page);
    SCOPED_TRACE(html.toStdString());
    const auto read = readCopiedText(CopiedForms{{}, {}, html.toUtf8()}, nullptr);
    ASSERT_TRUE(read);
    const Attributes word = read->attributesAt(read->text().indexOf(u"word"_s));
    for (const QString& key : {attr::fontFamily, attr::foreground}) {
      EXPECT_EQ(word.contains(key), c.kept.contains(key)) << key.toStdString();
    }
  }
}

// A browser field's paragraphs, headings and list items are read as such, so that a write-back
// gives them back; where its copy holds what a write-back could not give back (a quote,
// preformatted text), the capture says the formatting was not read before anything is applied.
TEST(CopiedForms, ABrowsersBlocksAreReadAndWhatCannotBeWrittenBackIsSaid) {
  struct Case {
    const char* copy;
    bool notKept;
  };
  const Case cases[] = {
      {"heading-and-list", false}, {"paragraphs", false}, {"quote-and-pre", true}};
  for (const QString& browser : {u"chromium-"_s, u"firefox-"_s}) {
    for (const Case& c : cases) {
      const QString name = browser + QString::fromLatin1(c.copy);
      SCOPED_TRACE(name.toStdString());
      const CopiedForms forms{
          test::copyFixture(name + u".txt"_s), {}, test::copyFixture(name + u".html"_s)};
      bool formattingNotRead = !c.notKept;
      const auto text = readCopiedText(forms, &formattingNotRead);
      ASSERT_TRUE(text);
      EXPECT_EQ(formattingNotRead, c.notKept);
      if (QLatin1StringView(c.copy) != "heading-and-list"_L1) continue;
      EXPECT_EQ(text->text(), u"Title\none\na\nb\nend"_s);
      const auto blockAt = [&](qsizetype at) { return text->attributesAt(at).value(attr::block); };
      EXPECT_EQ(blockAt(0), u"h1"_s);
      EXPECT_EQ(blockAt(6), u"p"_s);
      for (const qsizetype item : {10, 12}) {
        EXPECT_EQ(blockAt(item), u"li"_s);
        EXPECT_EQ(text->attributesAt(item).value(attr::listStyle), u"disc"_s);
        EXPECT_EQ(text->attributesAt(item).value(attr::listDepth), 1);
      }
      EXPECT_EQ(blockAt(14), u"p"_s);
    }
  }
}

// The marker is looked for in the text read, and else in every form the clipboard offered: a
// form that shows it is evidence its paste landed, even where the text read does not hold it.
TEST(CopiedForms, TheMarkerIsFoundInWhicheverFormShowsIt) {
  const QString marker = kMarker.toString();
  const QString marked = u"Hel"_s + marker + u"lo"_s;
  const QByteArray markedUtf8 = marked.toUtf8();
  const QByteArray hello = "Hello";
  const auto offer = [](const QString& type, const QByteArray& bytes) {
    ClipboardContents contents;
    contents.representations.append({type, bytes});
    return contents;
  };
  struct Case {
    const char* name;
    CopiedForms forms;
    ClipboardContents everyForm;
    std::optional<qsizetype> markerAt;
    bool showsMarker;
  };
  const Case cases[] = {
      {"in the plain text", {markedUtf8, {}, {}}, {}, 3, true},
      {"in the HTML, no plain text", {{}, {}, html(AttributedText(marked))}, {}, 3, true},
      {"in the source of HTML past its bounds",
       {hello, {}, nestedPastTheBound(AttributedText(marked))},
       offer(u"text/html"_s, nestedPastTheBound(AttributedText(marked))),
       std::nullopt,
       true},
      {"in an RTF beside the plain text read",
       {hello, {}, {}},
       offer(u"application/rtf"_s, rtf::write(AttributedText(marked))),
       std::nullopt,
       true},
      {"in a plain text with a charset",
       {hello, {}, {}},
       offer(u"text/plain;charset=utf-8"_s, markedUtf8),
       std::nullopt,
       true},
      {"nowhere", {hello, {}, {}}, offer(u"text/plain"_s, hello), std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool plainShows = plainShowsMarker(c.forms);
    EXPECT_EQ(plainShows, c.forms.plain && c.forms.plain->contains(markedUtf8));
    const MarkedReading reading = readMarkedCopy(c.forms, c.everyForm, plainShows);
    EXPECT_EQ(reading.markerAt, c.markerAt);
    EXPECT_EQ(reading.showsMarker, c.showsMarker);
    EXPECT_EQ(offersMarker(c.everyForm), c.showsMarker && !c.markerAt);
  }
}

// Only a copy with exactly one marker gives the field's text: a field that already held a marker
// cannot tell which one is ours.
TEST(CopiedForms, TheFieldsTextIsTheCopyWithoutItsOneMarker) {
  const QString marker = kMarker.toString();
  AttributedText marked(u"Hel"_s + marker);
  marked.append(AttributedText(u"lo"_s, {{attr::bold, true}}));
  const auto unmarked = withoutMarker(marked, 3);
  ASSERT_TRUE(unmarked);
  EXPECT_EQ(unmarked->text(), u"Hello"_s);
  EXPECT_TRUE(unmarked->attributesAt(3).value(attr::bold).toBool());

  AttributedText twice(u"Hel"_s + marker + u"lo "_s + marker);
  EXPECT_FALSE(withoutMarker(twice, 3));
  EXPECT_FALSE(withoutMarker(marked, std::nullopt));
  EXPECT_FALSE(withoutMarker(std::nullopt, 3));
}

// An editor copies the caret's line when nothing is selected: a copy that is that line (with its
// line feed, or the last line without one, in either line ending) may have been one.
TEST(CopiedForms, ACopyMayBeTheCaretsLine) {
  const QString text = u"first line\nsecond line\nlast"_s;
  struct Case {
    qsizetype at;
    QString copied;
    bool mayBeLine;
  };
  const Case cases[] = {
      {0, u"first line\n"_s, true},
      {5, u"first line\r\n"_s, true},
      {10, u"first line\n"_s, true},   // at the line's end, before its line feed
      {11, u"second line\n"_s, true},  // at the line's start, after the line feed before
      {11, u"first line\n"_s, false},
      {24, u"last"_s, true},
      {24, u"last\n"_s, true},
      {5, u"line"_s, false},
      {5, text, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copied.toStdString() + " at " + std::to_string(c.at));
    EXPECT_EQ(mayBeCaretLine(text, c.at, c.copied), c.mayBeLine);
  }
}

}  // namespace
}  // namespace velto
