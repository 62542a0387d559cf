#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <vector>

#include "core/AttributedTextFormats.h"
#include "core/BlockAttributes.h"
#include "core/Unicode.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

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

  // Qt's plain text, except that the <br> stays a line break inside its paragraph.
  QTextDocument document;
  document.setHtml(html);
  EXPECT_EQ(formats::toPlainText(text), document.toPlainText());
  EXPECT_TRUE(text.text().contains(QStringLiteral("line\u2028break")));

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

// The run carrying `key` around the first occurrence of `piece` covers the piece exactly.
void expectRunOver(const AttributedText& text, const QString& key, const QString& piece,
                   const char* producer) {
  const qsizetype at = text.text().indexOf(piece);
  ASSERT_GE(at, 0) << producer << ": " << piece.toStdString();
  qsizetype start = at;
  while (start > 0 && text.attributesAt(start - 1).contains(key))
    --start;
  qsizetype end = at;
  while (end < text.length() && text.attributesAt(end).contains(key))
    ++end;
  EXPECT_EQ(start, at) << producer << ": " << key.toStdString() << " over " << piece.toStdString();
  EXPECT_EQ(end, at + piece.size())
      << producer << ": " << key.toStdString() << " over " << piece.toStdString();
}

TEST(AttributedTextFormats, ReadsClipboardHtmlOfEachProducerAsABrowserShowsIt) {
  struct Run {
    const QString& key;
    const char* piece;
  };
  struct Case {
    const char* producer;
    const char* fixture;
    const char* expected;
    std::vector<Run> runs;
  };
  const Case cases[] = {
      {"Qt text edit",
       "qt-textedit-copy.html",
       "Title\nPlain bold italic under struck red link\nCentred café e\u0301 😀 "
       "👨\u200D👩\u200D👧\n"
       "Justified text that goes on.\none\ntwo",
       {{attr::bold, "bold"}, {attr::italic, "italic"}, {attr::strikethrough, "struck"}}},
      {"Chromium",
       "chromium-copy.html",
       "Title\nPlain bold italic under struck red link\nCentred café e\u0301 😀 "
       "👨\u200D👩\u200D👧\n"
       "Justified text that goes on.\none\ntwo",
       {{attr::bold, "bold"}, {attr::italic, "italic"}, {attr::link, "link"}}},
      // Paragraphs start on a new line and end in "<br/>\n\n</p>" when empty; runs are
      // <font> elements that break their lines inside the text.
      {"LibreOffice Writer",
       "libreoffice-writer-copy.html",
       "Plain bold italic struck red\n\nCentred café\u2028second line 😀\n\n\n"
       "End of the link text",
       {{attr::bold, "bold"},
        {attr::italic, "italic"},
        {attr::strikethrough, "struck"},
        {attr::foreground, "red"},
        {attr::link, "link"}}},
      // Block elements on their own lines, a <br /> followed by a newline, a style sheet that
      // keeps the white space of <code> only.
      {"pandoc",
       "pandoc-html5.html",
       "Title\nPlain bold italic struck link\u2028after the break\none\ntwo\nLast paragraph.",
       {{attr::bold, "bold"},
        {attr::italic, "italic"},
        {attr::strikethrough, "struck"},
        {attr::link, "link"}}},
      // Indented XHTML: every text and closing tag on a line of its own.
      {"AbiWord",
       "abiword-xhtml.html",
       "Plain bold italic struck\nCentred\u2028second line\none\ntwo\n\nLast",
       {{attr::bold, "bold"}, {attr::italic, "italic"}, {attr::strikethrough, "struck"}}},
  };
  for (const Case& c : cases) {
    const AttributedText text = formats::fromHtml(fixture(c.fixture));
    EXPECT_EQ(text.text().toStdString(), c.expected) << c.producer;
    for (const Run& run : c.runs)
      expectRunOver(text, run.key, QString::fromUtf8(run.piece), c.producer);
    expectRunsOnGraphemes(text);
  }
  const AttributedText centred = formats::fromHtml(fixture("libreoffice-writer-copy.html"));
  EXPECT_EQ(attributesOf(centred, QStringLiteral("second line")).value(attr::alignment).toInt(),
            int(Alignment::center));
}

TEST(AttributedTextFormats, WhiteSpaceAndLineBreaksReadAsABrowserShowsThem) {
  struct Case {
    const char* html;
    const char* expected;
  };
  const Case cases[] = {
      {"<p><br/></p>", ""},
      {"<p>a</p><p><br></p><p>b</p>", "a\n\nb"},
      {"<p>a<br></p>", "a"},
      {"<p>a<br><br></p>", "a\u2028"},
      {"<p>a <br>\n  b </p>", "a\u2028b"},
      {"<meta charset='utf-8'><p><br></p><p>a</p>", "\na"},
      {"<ul>\n  <li>one\n  <li>two\n</ul>", "one\ntwo"},
      {"<p>\n  indented\n</p>\n<p>\n  XHTML\n</p>\n", "indented\nXHTML"},
      // Read as the RTF reader reads the same paragraph.
      {"<p>Before\ttab and a line<br>break inside.</p>",
       "Before tab and a line\u2028break inside."},
      // Spaces that are text stay: no-break spaces, preformatted and pre-wrap paragraphs.
      {"<p>a&nbsp;</p>", "a "},
      {"<pre>a \n b </pre>", "a \n b "},
      {"<p style=\"white-space: pre-wrap\">a </p>", "a "},
      {"<style>p, li { white-space: pre-wrap; }</style><p>a </p><ul><li>b </li></ul>", "a \nb "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formats::fromHtml(QString::fromUtf8(c.html)).text(), QString::fromUtf8(c.expected))
        << c.html;
  }
}

TEST(AttributedTextFormats, HtmlRoundTripKeepsParagraphsLineBreaksAndEmptyParagraphs) {
  const char* const cases[] = {
      "one\ntwo",
      "line\u2028break",
      "a\n\nb",
      "\n\na\n\n",
      "ends with a break\u2028\nnext",
      "\u2028",
      "a\u2028\u2028b\u2028",
      "trailing space \nand  two  spaces  ",
      "  leading spaces\n   \n\ttab",
      "emoji 😀 👩‍👩‍👧 \u2028 after a break",
  };
  for (const char* source : cases) {
    const AttributedText text(QString::fromUtf8(source));
    EXPECT_EQ(formats::fromHtml(formats::toHtml(text)).text(), text.text()) << source;
  }
  EXPECT_TRUE(formats::toHtml(AttributedText(QStringLiteral("a\u2028b"))).contains(u"a<br>b"));

  AttributedText styled(QStringLiteral("bold\u2028still bold"), {{attr::bold, true}});
  styled.append(AttributedText(QStringLiteral(" plain\n")));
  const AttributedText back = formats::fromHtml(formats::toHtml(styled));
  EXPECT_EQ(back.text(), styled.text());
  expectRunOver(back, attr::bold, QStringLiteral("bold\u2028still bold"), "round trip");
}

// A web field gets its own HTML back: each paragraph as the element it was read from, its lists,
// links, bold and italic as plain elements, and nothing of ours (no style sheet, no white-space or
// -qt- style, no line feeds between blocks, which a field that keeps white space shows). Spaces a
// browser would collapse are written as a browser writes its own.
TEST(AttributedTextFormats, HtmlExportWritesTheFieldsOwnElements) {
  struct Case {
    const char* name;
    const char* html;      // as a browser copies its field
    const char* expected;  // what is written, after <meta charset="utf-8">
  };
  const Case cases[] = {
      {"paragraphs", "<p>Grüße <b>bold</b> and <i>italic</i> text</p><p>second</p>",
       "<p>Grüße <b>bold</b> and <i>italic</i> text</p><p>second</p>"},
      {"heading and list", "<h1>Title</h1><p>one</p><ul><li>a</li><li>b</li></ul><p>end</p>",
       "<h1>Title</h1><p>one</p><ul><li>a</li><li>b</li></ul><p>end</p>"},
      {"nested and ordered lists", "<ol><li>one<ul><li>in</li></ul></li><li>two</li></ol>",
       "<ol><li>one<ul><li>in</li></ul></li><li>two</li></ol>"},
      {"list types",
       "<ol type=\"a\"><li>a</li></ol><ul style=\"list-style-type: square\"><li>b</li></ul>",
       "<ol type=\"a\"><li>a</li></ol><ul style=\"list-style-type: square;\"><li>b</li></ul>"},
      {"a link over bold, in the link's own colour",
       "<p>see <a href=\"https://example.com/?a=1&amp;b=2\">the <b>page</b></a> now</p>",
       "<p>see <a href=\"https://example.com/?a=1&amp;b=2\">the <b>page</b></a> now</p>"},
      {"bold around italic", "<p><b>bold <i>both</i> bold</b></p>",
       "<p><b>bold <i>both</i> bold</b></p>"},
      {"strong and em", "<p><strong>s</strong> <em>e</em></p>", "<p><b>s</b> <i>e</i></p>"},
      {"divs, empty paragraphs and line breaks", "<div>a<br>b</div><div><br></div><p>c<br><br></p>",
       "<div>a<br>b</div><div><br></div><p>c<br><br></p>"},
      {"centred", "<p style=\"text-align: center\">c</p>",
       "<p style=\"text-align: center;\">c</p>"},
      {"spaces", "<p>&nbsp;two&nbsp; spaces&nbsp;</p>", "<p>&nbsp;two &nbsp;spaces&nbsp;</p>"},
      {"markup characters", "<p>a &lt;b&gt; &amp; c</p>", "<p>a &lt;b&gt; &amp; c</p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AttributedText read = formats::fromHtml(QString::fromUtf8(c.html));
    const QString html = formats::toHtml(read);
    EXPECT_EQ(html, u"<meta charset=\"utf-8\">"_s + QString::fromUtf8(c.expected));
    const AttributedText back = formats::fromHtml(html);
    EXPECT_EQ(back.text(), read.text());
    for (qsizetype i = 0; i < read.length(); ++i) {
      if (read.text()[i] == u'\n') continue;  // a break's own format is Qt's, not written
      EXPECT_EQ(back.attributesAt(i), read.attributesAt(i)) << "at " << i;
    }
  }
}

// Text with no element of its own (a plain text editor's) is written in <div>s, as a browser's
// field makes paragraphs, its white space kept as a browser keeps its own, without a style.
TEST(AttributedTextFormats, HtmlExportOfPlainTextHasNoStyleOfOurs) {
  AttributedText text(QStringLiteral("  two  spaces\u2028"));
  text.append(AttributedText(QStringLiteral("bold"), {{attr::bold, true}}));
  text.append(AttributedText(QStringLiteral("\n\n")));
  text.append(AttributedText(QStringLiteral("italic 😀 "), {{attr::italic, true}}));
  text.append(AttributedText(QStringLiteral("\n\ttab\r\nend")));
  const QString html = formats::toHtml(text);
  EXPECT_EQ(html.toStdString(),
            "<meta charset=\"utf-8\"><div>&nbsp; two &nbsp;spaces<br><b>bold</b></div>"
            "<div><br></div><div><i>italic 😀&nbsp;</i></div>"
            "<div><span style=\"white-space: pre;\">\t</span>tab</div><div>end</div>");
  for (const QString& absent : {u"<style"_s, u"<body"_s, u"-qt-"_s, u"pre-wrap"_s, u"\n"_s}) {
    EXPECT_FALSE(html.contains(absent)) << absent.toStdString();
  }
  const AttributedText back = formats::fromHtml(html);
  EXPECT_EQ(back.text(), QString(text.text()).replace(u"\r\n"_s, u"\n"_s));
  expectRunOver(back, attr::bold, QStringLiteral("bold"), "fragment");
  expectRunOver(back, attr::italic, QStringLiteral("italic 😀 "), "fragment");
}

// Real copies of browser fields: read, written and read again, each character keeps its text,
// its paragraph's element and list, and its bold, italic and link.
TEST(AttributedTextFormats, BrowserCopiesKeepTheirBlocksAndFormattingThroughAWrite) {
  for (const char* browser : {"chromium", "firefox"}) {
    for (const char* copy : {"paragraphs", "heading-and-list", "divs", "paragraph-and-div",
                             "line-break", "empty-paragraph"}) {
      const QString name = QString::fromLatin1(browser) + u'-' + QString::fromLatin1(copy);
      SCOPED_TRACE(name.toStdString());
      QFile file(QStringLiteral(VELTO_FIXTURES "/copies/") + name + u".html"_s);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      const AttributedText read = formats::fromHtml(formats::decodeHtml(file.readAll()));
      const AttributedText back = formats::fromHtml(formats::toHtml(read));
      ASSERT_EQ(back.text(), read.text());
      for (qsizetype i = 0; i < read.length(); ++i) {
        for (const QString& key : {attr::block, attr::listStyle, attr::listDepth, attr::bold,
                                   attr::italic, attr::link}) {
          EXPECT_EQ(back.attributesAt(i).value(key), read.attributesAt(i).value(key))
              << key.toStdString() << " at " << i;
        }
      }
    }
  }
  QFile list(QStringLiteral(VELTO_FIXTURES "/copies/chromium-heading-and-list.html"));
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  const AttributedText read = formats::fromHtml(formats::decodeHtml(list.readAll()));
  EXPECT_EQ(attributesOf(read, u"Title"_s).value(attr::block), u"h1"_s);
  EXPECT_FALSE(attributesOf(read, u"Title"_s).contains(attr::bold)) << "a heading's own weight";
  EXPECT_EQ(attributesOf(read, u"one"_s).value(attr::block), u"p"_s);
  EXPECT_EQ(attributesOf(read, u"b\n"_s).value(attr::block), u"li"_s);
  EXPECT_EQ(attributesOf(read, u"b\n"_s).value(attr::listStyle), u"disc"_s);
}

TEST(AttributedTextFormats, PlainTextWritesLineBreaksAsLineFeeds) {
  EXPECT_EQ(formats::toPlainText(AttributedText(QStringLiteral("a\u2028b\nc\u2028"))),
            QStringLiteral("a\nb\nc\n"));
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

// HTML past a bound is refused before Qt's reader sees it. The scan closes elements as a browser
// does and reads what Qt reads as markup, so that ordinary HTML is read however long it is, and
// no nesting that Qt would build gets past it.
TEST(AttributedTextFormats, HtmlPastItsBoundsIsRefusedAndOrdinaryHtmlIsRead) {
  const auto times = [](const QByteArray& piece, int count) { return piece.repeated(count); };
  const int depth = formats::kMaxHtmlDepth;
  const QByteArray pastTheBound = times("<div>", depth + 1);
  struct Case {
    const char* name;
    QByteArray html;
    std::optional<formats::HtmlRefusal> refusal;
  };
  const Case cases[] = {
      {"nested to the bound", times("<div>", depth) + "x" + times("</div>", depth), {}},
      {"nested past the bound", pastTheBound + "x" + times("</div>", depth + 1),
       formats::HtmlRefusal::tooDeep},
      {"nested past the bound in capitals", times("<DIV>", depth + 1) + "x",
       formats::HtmlRefusal::tooDeep},
      {"inline elements left open", times("<b>x", depth + 1), formats::HtmlRefusal::tooDeep},
      {"in a script", "<script>" + pastTheBound + "</script>x", formats::HtmlRefusal::tooDeep},
      {"after a quoted value that never ends", "<p title=\"x>" + pastTheBound,
       formats::HtmlRefusal::tooDeep},
      {"after a comment that never ends", "x<!--" + pastTheBound, formats::HtmlRefusal::tooDeep},
      {"in a comment", "<!--" + pastTheBound + "-->x", {}},
      {"inside quoted values", times("<p title=\"<div>\" class='<b>'>x", depth * 4), {}},
      {"closed one after another", times("<DIV>x</div>", depth * 4), {}},
      {"paragraphs without their end", times("<p>x", depth * 4), {}},
      {"nested list items without their end", "<ul>" + times("<li>x<ul><li>y</ul>", depth * 2), {}},
      {"table cells and rows without their end",
       "<table>" + times("<tr><td>x<td>y", depth * 2),
       {}},
      {"void and self-closed elements", times("x<br><hr/><div/><wbr><x-y />", depth * 2), {}},
      {"closing tags that close nothing", times("</div></p>", depth * 4) + "x", {}},
      {"a closing tag ends what is open inside it", times("<div><span><b>x</div>", depth * 2), {}},
      {"images past the bound", times("<img src=\"a.png\">", formats::kMaxHtmlImages + 1),
       formats::HtmlRefusal::tooManyImages},
      {"larger than the bound", "<p>x</p>" + QByteArray(formats::kMaxHtmlBytes - 7, ' '),
       formats::HtmlRefusal::tooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = formats::fromHtmlWithinBounds(c.html);
    if (c.refusal) {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), *c.refusal);
    } else {
      ASSERT_TRUE(read);
      EXPECT_TRUE(read->text().contains(u'x'));
    }
  }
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

// A CR LF ends one paragraph, on screen and in the HTML written for other applications, also where
// a run of another format begins at the line feed.
TEST(AttributedTextFormats, CrLfIsOneParagraphBreak) {
  AttributedText text(QStringLiteral("one\r"));
  text.append(AttributedText(QStringLiteral("\ntwo\r\nthree"), {{attr::bold, true}}));
  const auto document = formats::toTextDocument(text, formats::ColorUse::display);
  EXPECT_EQ(document->blockCount(), 3);
  EXPECT_EQ(document->toPlainText(), QStringLiteral("one\ntwo\nthree"));
  EXPECT_EQ(formats::fromHtml(formats::toHtml(text)).text(), QStringLiteral("one\ntwo\nthree"));
}

// Written a piece at a time, a text makes the same document as written at once, a piece ending
// inside a paragraph, between the CR and LF of a break or inside a run included.
TEST(AttributedTextFormats, AWriterInPiecesMakesTheSameDocument) {
  AttributedText mixed(QStringLiteral("one\r"));
  mixed.append(AttributedText(QStringLiteral("\ntwo\r\nthree bold"), {{attr::bold, true}}));
  mixed.append(AttributedText(QStringLiteral(" and plain\n\nlast line\n")));
  mixed.append(AttributedText(QStringLiteral("tail 😀"), {{attr::italic, true}}));
  const AttributedText texts[] = {AttributedText(), AttributedText(QStringLiteral("no break")),
                                  AttributedText(QStringLiteral("a\nb\nc\n")), mixed};
  for (const AttributedText& text : texts) {
    const auto whole = formats::toTextDocument(text, formats::ColorUse::display);
    for (const qsizetype piece : {1, 3, 8, 1000}) {
      SCOPED_TRACE(text.text().toStdString() + " in pieces of " + std::to_string(piece));
      QTextDocument pieced;
      formats::TextDocumentWriter writer(text, formats::ColorUse::display);
      int pieces = 0;
      qsizetype before = 0;
      while (!writer.writeUntil(pieced, writer.written() + piece)) {
        ++pieces;
        EXPECT_GE(writer.written(), before + piece) << "at least the piece";
        before = writer.written();
        ASSERT_LT(pieces, 100);
      }
      EXPECT_EQ(writer.written(), text.length());
      EXPECT_EQ(pieced.toPlainText(), whole->toPlainText());
      EXPECT_EQ(formats::fromTextDocument(pieced), formats::fromTextDocument(*whole));
    }
  }
}

// For display, a writer with a longest block never puts more into one block, whatever pieces it
// is asked for: a long paragraph goes on in further blocks, after a space near the limit where
// there is one and never between the halves of a surrogate pair; the characters are the text's,
// and a paragraph within the limit is one block as before.
TEST(AttributedTextFormats, AWriterWithALongestBlockBreaksOnlyLongParagraphs) {
  constexpr qsizetype kLongest = 100;
  const QString words = QStringLiteral("word ").repeated(100);  // 500, a space every 5
  struct Case {
    const char* name;
    QString text;
    bool afterSpaces;  // every added break follows a space
  };
  const Case cases[] = {
      {"unbroken", QString(1000, u'x'), false},
      {"words", words, true},
      {"emoji", QStringLiteral("😀").repeated(300), false},
      {"short paragraphs", QStringLiteral("short line\n").repeated(30), false},
      {"long and short", words + u"\nshort\n"_s + words.left(250) + u"\r\nend"_s, true},
  };
  for (const Case& c : cases) {
    for (const qsizetype piece : {7, 64, 1000, 100000}) {
      SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
      AttributedText text(c.text);
      QTextDocument document;
      formats::TextDocumentWriter writer(text, formats::ColorUse::display, Appearance::light,
                                         kLongest);
      qsizetype before = 0;
      while (!writer.writeUntil(document, writer.written() + piece)) {
        EXPECT_LE(writer.written() - before, piece + 1) << "a long run is cut at the piece's end";
        before = writer.written();
      }
      const auto whole = formats::toTextDocument(text, formats::ColorUse::display);
      QString expected;
      QSet<qsizetype> paragraphEnds;
      for (QTextBlock block = whole->begin(); block.isValid(); block = block.next()) {
        expected += block.text();
        paragraphEnds.insert(expected.size());
      }
      QString joined;
      int added = 0;
      for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString shown = block.text();
        EXPECT_LE(shown.size(), kLongest);
        joined += shown;
        if (paragraphEnds.contains(joined.size())) continue;
        ++added;
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_FALSE(shown.back().isHighSurrogate()) << "a surrogate pair stays whole";
        if (c.afterSpaces) {
          EXPECT_TRUE(shown.endsWith(u' ')) << shown.toStdString();
        }
      }
      EXPECT_EQ(joined, expected) << "the characters are the text's";
      qsizetype longest = 0;
      for (const QString& line : c.text.split(u'\n'))
        longest = std::max(longest, line.size());
      EXPECT_EQ(added > 0, longest > kLongest) << "breaks only in long paragraphs";
    }
  }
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
