#include <gtest/gtest.h>

#include <optional>

#include "CopyFixtures.h"
#include "capture/FieldText.h"
#include "core/AttributedTextFormats.h"
#include "core/BlockAttributes.h"
#include "core/Rtf.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

// Copies taken off the clipboard of Chromium, Firefox and AbiWord (all selected and copied, or a
// selection), each with the plain text its application put beside it: the formatted form is the
// field's text where the two agree as the application writes plain text, counted as the field
// holds it (one line feed a paragraph break), and nothing where the characters differ.
TEST(FieldText, ACopysFormattedFormIsTheFieldsTextWhereItsPlainTextAgrees) {
  struct Case {
    QString copy;                  // the files' name, without the extension
    QString form;                  // "html" or "rtf"
    std::optional<QString> plain;  // in place of the copy's own plain text
    std::optional<QString> field;  // the field's text read from it, as plain text
  };
  const QString paragraphs = u"Grüße bold 😀 and italic text\nsecond paragraph"_s;
  const Case cases[] = {
      // A blank line after (Chromium) or around (Firefox) a <p> or a heading.
      {u"chromium-paragraphs"_s, u"html"_s, {}, paragraphs},
      {u"firefox-paragraphs"_s, u"html"_s, {}, paragraphs},
      {u"chromium-empty-paragraph"_s, u"html"_s, {}, u"one\n\nthree"_s},
      {u"firefox-empty-paragraph"_s, u"html"_s, {}, u"one\n\nthree"_s},
      {u"chromium-paragraph-and-div"_s, u"html"_s, {}, u"one\ntwo\nthree"_s},
      {u"firefox-paragraph-and-div"_s, u"html"_s, {}, u"one\ntwo\nthree"_s},
      {u"chromium-heading-and-list"_s, u"html"_s, {}, u"Title\none\na\nb\nend"_s},
      {u"firefox-heading-and-list"_s, u"html"_s, {}, u"Title\none\na\nb\nend"_s},
      // Its indent of a list the field begins with.
      {u"firefox-list-first"_s, u"html"_s, {}, u"one bold\ntwo\nend"_s},
      {u"chromium-quote-and-pre"_s, u"html"_s, {}, u"one\ntwo\nthree"_s},
      {u"firefox-quote-and-pre"_s, u"html"_s, {}, u"one\ntwo\nthree"_s},
      // A <br> is one line feed; one that ends a paragraph shows nothing.
      {u"chromium-line-break"_s, u"html"_s, {}, u"one\ntwo\nthree"_s},
      {u"firefox-line-break"_s, u"html"_s, {}, u"one\ntwo\nthree"_s},
      {u"chromium-line-break-ending-paragraph"_s, u"html"_s, {}, u"one\ntwo"_s},
      {u"firefox-line-break-ending-paragraph"_s, u"html"_s, {}, u"one\ntwo"_s},
      {u"chromium-divs"_s, u"html"_s, {}, u"one\ntwo"_s},
      {u"firefox-divs"_s, u"html"_s, {}, u"one\ntwo"_s},
      // A selection's space at the end of a paragraph, which its HTML shows as a browser does
      // (dropped), is the field's.
      {u"chromium-selection-in-paragraph"_s, u"html"_s, {}, u"ond "_s},
      {u"firefox-selection-in-paragraph"_s, u"html"_s, {}, u"ond "_s},
      {u"chromium-selection-across-paragraphs"_s, u"html"_s, {}, u"xt\nsecond "_s},
      {u"firefox-selection-across-paragraphs"_s, u"html"_s, {}, u"xt\nsecond "_s},
      // AbiWord's RTF moves the space before an emoji behind it; its HTML drops the space before
      // a bold word (and marks the rest bold).
      {u"abiword-bold-and-emoji"_s, u"rtf"_s, {}, std::nullopt},
      {u"abiword-bold-and-emoji"_s, u"html"_s, {}, std::nullopt},
      // Its selection across a paragraph break: RTF that closes it with one more.
      {u"abiword-selection-across-paragraphs"_s, u"rtf"_s, {}, u"text\nsec"_s},
      // A paragraph that begins with a space, the marker after it: the space is the field's (in
      // no list, where a browser's plain text indents an item).
      {u"abiword-space-beginning-paragraph"_s, u"rtf"_s, {}, u"first\n ◊◊\nsecond"_s},
      {u"abiword-space-beginning-paragraph"_s, u"html"_s, {}, u"first\n ◊◊\nsecond"_s},
      // Two empty paragraphs in a row.
      {u"abiword-empty-paragraphs"_s, u"rtf"_s, {}, u"first\n\n\nsecond"_s},
      {u"abiword-empty-paragraphs"_s, u"html"_s, {}, u"first\n\n\nsecond"_s},
      // More line feeds than a blank line, a <br> as a blank line, a break the copy lacks.
      {u"chromium-paragraphs"_s, u"html"_s, u"Grüße bold 😀 and italic text\n\n\nsecond paragraph"_s,
       std::nullopt},
      {u"chromium-line-break"_s, u"html"_s, u"one\n\ntwo\n\nthree"_s, std::nullopt},
      {u"chromium-divs"_s, u"html"_s, u"one two"_s, std::nullopt},
      {u"chromium-divs"_s, u"html"_s, u"onetwo"_s, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.copy + u'.' + c.form).toStdString());
    const QByteArray bytes = test::copyFixture(c.copy + u'.' + c.form);
    std::optional<AttributedText> formatted;
    if (c.form == u"rtf"_s) {
      auto read = rtf::read(bytes);
      ASSERT_TRUE(read);
      formatted = std::move(*read);
    } else {
      formatted = formats::fromHtml(formats::decodeHtml(bytes));
    }
    const QString plain =
        c.plain.value_or(QString::fromUtf8(test::copyFixture(c.copy + u".txt"_s)));
    const auto field = asFieldText(*formatted, plain);
    ASSERT_EQ(field.has_value(), c.field.has_value());
    if (field) {
      EXPECT_EQ(formats::toPlainText(*field), *c.field);
    }
  }
}

TEST(FieldText, TheFieldsTextKeepsTheFormattingAndWhatABrowserShows) {
  const QByteArray html = test::copyFixture(u"chromium-paragraphs.html"_s);
  const auto field =
      asFieldText(formats::fromHtml(formats::decodeHtml(html)),
                  QString::fromUtf8(test::copyFixture(u"chromium-paragraphs.txt"_s)));
  ASSERT_TRUE(field);
  const QString text = field->text();
  EXPECT_TRUE(field->attributesAt(text.indexOf(u"bold"_s)).value(attr::bold).toBool());
  EXPECT_TRUE(field->attributesAt(text.indexOf(u"italic"_s)).value(attr::italic).toBool());
  EXPECT_FALSE(field->attributesAt(text.indexOf(u"second"_s)).value(attr::bold).toBool());

  // A <br> stays a line break inside its paragraph; a space put back takes the attributes of
  // the character before it.
  const auto lines = asFieldText(formats::fromHtml(u"<p>one<br>two</p><p><b>three</b></p>"_s),
                                 u"one\ntwo\n\nthree \n"_s);
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->text(), u"one\u2028two\nthree "_s);
  EXPECT_TRUE(lines->attributesAt(lines->length() - 1).value(attr::bold).toBool());

  // One that begins a paragraph takes those of the paragraph's first character, its element
  // among them.
  const auto opening =
      asFieldText(formats::fromHtml(u"<h2>one</h2><p><b>two</b></p>"_s), u"one\n\n two"_s);
  ASSERT_TRUE(opening);
  EXPECT_EQ(opening->text(), u"one\n two"_s);
  EXPECT_TRUE(opening->attributesAt(4).value(attr::bold).toBool());
  EXPECT_EQ(opening->attributesAt(4).value(attr::block).toString(), u"p"_s);
}

// A check by a copy: the copy must hold the characters, but as the application writes them (a
// browser's blank line for a paragraph break, its indent of a list item or a quote).
TEST(FieldText, ACopyIsTheTextOnlyWithTheSpacesAndBreaksAnApplicationAdds) {
  struct Case {
    QString copied;
    QString text;
    bool same;
  };
  const Case cases[] = {
      {u"a\n\nb"_s, u"a\nb"_s, true},
      {u"a\n    b"_s, u"a\nb"_s, true},  // an indent
      {u"a\n b"_s, u"a\n b"_s, true},
      {u"    a\nb"_s, u"a\nb"_s, true},  // the first paragraph's indent
      {u" foo"_s, u"foo"_s, false},      // a space more at the start is no indent
      {u"foo"_s, u" foo"_s, false},
      {u"a\nb"_s, u"a\n\n\nb"_s, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(copiesAs(c.copied, c.text), c.same) << c.copied.toStdString();
  }
}

}  // namespace
}  // namespace velto
