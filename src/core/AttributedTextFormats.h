#pragma once

#include <QByteArray>
#include <QString>
#include <QTextFormat>
#include <expected>
#include <memory>
#include <optional>

#include "core/AttributedText.h"
#include "core/Color.h"

class QTextDocument;

// Conversions of attributed text to and from the forms other applications exchange (HTML,
// plain text) and to QTextDocument for display. (RTF lives in Rtf.h.)
namespace velto::formats {

// The QTextFormat property that holds a character's edit id (attr::veltoEditId) in a document
// made by toTextDocument().
inline constexpr int kEditIdProperty = QTextFormat::UserProperty + 1;

// What the colours of the text become in a QTextDocument: on screen the named colours follow
// the appearance; for another application the text colour is left out (the receiver's own text
// colour applies, so pasted text never turns white) and the others take their light values.
enum class ColorUse { display, exchange };
// A colour attribute's value as drawn for that use; nothing where it has no colour there.
std::optional<QColor> colorFor(const QVariant& value, ColorUse use, Appearance appearance);

// Where a paragraph ends in the plain text of an attributed text.
constexpr bool isParagraphBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

AttributedText fromPlainText(const QString& text);
// Line breaks inside a paragraph (U+2028) become line feeds, as plain text has no other.
QString toPlainText(const AttributedText& text);

// The text as a browser shows it: a paragraph break is a line feed, a <br> inside a paragraph
// U+2028; white space a browser collapses at the end of a line, and a <br> that ends a block,
// are dropped (an empty <p><br/></p> is one empty line); no-break spaces become spaces.
// Attribute runs never split a user-perceived character.
AttributedText fromHtml(const QString& html);
// An HTML fragment as a web field holds its text, for pasting: <meta charset="utf-8"> and each
// paragraph as the element it was read from (attr::block; a <div> where it has none), list items
// in their lists, links, bold, italic, underline and strikethrough as their elements, fonts and
// colours in a <span>'s style; no style sheet, no style of the paragraphs and nothing between
// them. White space a browser would collapse is written as browsers write it (no-break spaces, a
// tab in a span that keeps it); U+2028 becomes <br>, so fromHtml reads it back.
QString toHtml(const AttributedText& text);
// The same for a text of one paragraph with no block element around it: its runs alone, which a
// browser pastes into the paragraph its caret is in.
QString toInlineHtml(const AttributedText& text);
// Whether the HTML holds what fromHtml() does not read as formatting and toHtml() would not write
// back: tables, images, quotes, preformatted and code text, rules, sub- and superscripts, media
// and form controls. Written back over it, the field would lose them.
bool holdsFormattingNotKept(const QString& html);
// The text without the font, size and colour that a browser's copy gives it from the page's own
// style sheet: an attribute that every paragraph with text carries, with the same value wherever
// a character has it (a link may go without the colour). Written back as the text's own, it
// would come into the page as inline style around every block. Anything that differs somewhere,
// or that some paragraph lacks, is the text's own and stays.
AttributedText withoutPageStyle(AttributedText text);
// HTML bytes as applications offer them: UTF-8 or, with a byte-order mark, UTF-16; a leading
// byte-order mark and trailing NULs are dropped.
QString decodeHtml(const QByteArray& bytes);

// Bounds past which HTML from another application is not read for its formatting, as no
// document a person writes comes near them: Qt's reader takes about a second and 40 MB for each
// MiB of HTML, time that grows with the square of the nesting (100,000 nested <div> take
// minutes), and more than that with the images of one paragraph.
inline constexpr qsizetype kMaxHtmlBytes = 2 * 1024 * 1024;
inline constexpr int kMaxHtmlDepth = 256;
inline constexpr int kMaxHtmlImages = 1000;

enum class HtmlRefusal { tooLarge, tooDeep, tooManyImages };

// HTML bytes as fromHtml(decodeHtml(bytes)) reads them, unless they exceed a bound: more than
// kMaxHtmlBytes (not even decoded), elements nested deeper than kMaxHtmlDepth or more than
// kMaxHtmlImages images. A scan of the tags comes first, in time linear in the bytes; it closes
// elements as a browser does (void and self-closed elements, an unclosed paragraph, list item or
// table cell at the next one, every element open inside the one a closing tag ends), so that
// ordinary HTML is never refused for its depth.
std::expected<AttributedText, HtmlRefusal> fromHtmlWithinBounds(const QByteArray& bytes);

AttributedText fromTextDocument(const QTextDocument& document);
// Characters carrying attr::veltoEditId keep it in their format, under kEditIdProperty.
std::unique_ptr<QTextDocument> toTextDocument(const AttributedText& text, ColorUse use,
                                              Appearance appearance = Appearance::light);

// toTextDocument() a piece at a time: each writeUntil() appends to the end of the document what
// comes next of the text until at least `end` (a UTF-16 offset of the text) is written or all of
// it is; a piece ends at the end of a paragraph, of an attribute run or, inside a longer run, at
// `end`. A view shows a long text's beginning at once and lets the rest follow, each piece laid
// out on its own.
//
// For display, `longestBlock` (when above 0) bounds what one block of the document holds: a
// paragraph longer than that goes on in further blocks, each broken after a space near the limit
// where there is one. A block is laid out whole, so a paragraph of millions of characters would
// otherwise hold the event loop; the text itself is unchanged, only where such a paragraph's
// lines break.
class TextDocumentWriter {
 public:
  TextDocumentWriter(AttributedText text, ColorUse use, Appearance appearance = Appearance::light,
                     qsizetype longestBlock = 0);
  ~TextDocumentWriter();
  TextDocumentWriter(const TextDocumentWriter&) = delete;
  TextDocumentWriter& operator=(const TextDocumentWriter&) = delete;

  // Whether all of the text is written now.
  bool writeUntil(QTextDocument& document, qsizetype end);
  // The offset of the text written up to.
  qsizetype written() const;
  bool isDone() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velto::formats
