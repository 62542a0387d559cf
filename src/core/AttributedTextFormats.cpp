#include "core/AttributedTextFormats.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <deque>
#include <functional>

#include "core/BlockAttributes.h"
#include "core/Unicode.h"

namespace velto::formats {
namespace {

using namespace Qt::StringLiterals;

// How far back from a block's limit a space is looked for to break a long paragraph after.
constexpr qsizetype kSpaceSearch = 80;

// --- from QTextDocument -------------------------------------------------------------------

// The block state mendHtml() gives a <p>, so that a paragraph is told from a <div>.
constexpr int kParagraphElement = 0x7670;
// The colour mendHtml() gives a link in place of Qt's link colour: a link's text has no colour
// of its own unless something in the HTML gives it one.
const QColor kNoLinkColor(0x01, 0x02, 0x03);

QString listStyleName(QTextListFormat::Style style) {
  switch (style) {
    case QTextListFormat::ListCircle:
      return u"circle"_s;
    case QTextListFormat::ListSquare:
      return u"square"_s;
    case QTextListFormat::ListDecimal:
      return u"decimal"_s;
    case QTextListFormat::ListLowerAlpha:
      return u"lower-alpha"_s;
    case QTextListFormat::ListUpperAlpha:
      return u"upper-alpha"_s;
    case QTextListFormat::ListLowerRoman:
      return u"lower-roman"_s;
    case QTextListFormat::ListUpperRoman:
      return u"upper-roman"_s;
    default:
      return u"disc"_s;
  }
}

Attributes paragraphAttributes(const QTextBlock& block) {
  Attributes attributes;
  const QTextBlockFormat format = block.blockFormat();
  if (const QTextList* list = block.textList()) {
    attributes.insert(attr::block, u"li"_s);
    attributes.insert(attr::listStyle, listStyleName(list->format().style()));
    attributes.insert(attr::listDepth, std::max(1, list->format().indent()));
  } else if (format.headingLevel() > 0) {
    attributes.insert(attr::block, u"h%1"_s.arg(std::min(format.headingLevel(), 6)));
  } else if (block.userState() == kParagraphElement) {
    attributes.insert(attr::block, u"p"_s);
  }
  if (format.hasProperty(QTextFormat::BlockAlignment)) {
    const Qt::Alignment horizontal = format.alignment() & Qt::AlignHorizontal_Mask;
    Alignment alignment = Alignment::natural;
    if (horizontal & Qt::AlignJustify) {
      alignment = Alignment::justified;
    } else if (horizontal & Qt::AlignHCenter) {
      alignment = Alignment::center;
    } else if (horizontal & Qt::AlignRight) {
      alignment = Alignment::right;
    } else if (horizontal & Qt::AlignLeft) {
      alignment = Alignment::left;
    }
    if (alignment != Alignment::natural) attributes.insert(attr::alignment, int(alignment));
  }
  if (format.hasProperty(QTextFormat::LineHeight) &&
      format.lineHeightType() == QTextBlockFormat::LineDistanceHeight) {
    attributes.insert(attr::lineSpacing, format.lineHeight());
  }
  return attributes;
}

Attributes characterAttributes(const QTextCharFormat& format) {
  Attributes attributes;
  if (format.hasProperty(QTextFormat::FontFamilies)) {
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty()) attributes.insert(attr::fontFamily, families.first());
  }
  if (format.hasProperty(QTextFormat::FontPointSize)) {
    attributes.insert(attr::fontSize, format.fontPointSize());
  }
  if (format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() >= QFont::DemiBold) {
    attributes.insert(attr::bold, true);
  }
  if (format.hasProperty(QTextFormat::FontItalic) && format.fontItalic()) {
    attributes.insert(attr::italic, true);
  }
  if (format.hasProperty(QTextFormat::ForegroundBrush) &&
      format.foreground().style() != Qt::NoBrush && format.foreground().color() != kNoLinkColor) {
    attributes.insert(attr::foreground,
                      QVariant::fromValue(Color::rgba(format.foreground().color())));
  }
  if (format.hasProperty(QTextFormat::BackgroundBrush) &&
      format.background().style() != Qt::NoBrush) {
    attributes.insert(attr::background,
                      QVariant::fromValue(Color::rgba(format.background().color())));
  }
  if (format.fontUnderline()) {
    attributes.insert(attr::underline, int(LineStyle::single));
    if (format.hasProperty(QTextFormat::TextUnderlineColor)) {
      attributes.insert(attr::underlineColor,
                        QVariant::fromValue(Color::rgba(format.underlineColor())));
    }
  }
  if (format.fontStrikeOut()) {
    attributes.insert(attr::strikethrough, int(LineStyle::single));
  }
  if (format.isAnchor() && !format.anchorHref().isEmpty()) {
    attributes.insert(attr::link, format.anchorHref());
  }
  if (format.hasProperty(kEditIdProperty)) {
    attributes.insert(attr::veltoEditId, format.stringProperty(kEditIdProperty));
  }
  return attributes;
}

// A block's text as this system keeps it: a line break inside the paragraph stays U+2028, a
// no-break space becomes a space (as QTextDocument::toPlainText() reads it).
QString plainBlockText(QString text) {
  for (QChar& c : text) {
    if (c == QChar::ParagraphSeparator) {
      c = u'\n';
    } else if (c == QChar::Nbsp) {
      c = u' ';
    }
  }
  return text;
}

// Whether the paragraphs of the HTML keep their white space, so that spaces at the end of a line
// are text: a style on a block element, or a style sheet rule for paragraphs, list items, divs
// or the body (Qt's own HTML sets pre-wrap on every paragraph and list item). Such a rule for
// other elements alone (pandoc's "code{white-space: pre-wrap;}") does not count.
bool keepsWhiteSpace(const QString& html) {
  static const QRegularExpression inlineStyle(
      uR"(<(?:p|li|div|body|h[1-6]|td|th|blockquote)\b[^>]*\bstyle\s*=\s*["'][^"']*white-space\s*:\s*(?:pre-wrap|pre-line|break-spaces))"_s,
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression sheetRule(
      uR"((?:^|[\s,}])(?:p|li|div|body|\*)\s*(?:,[^{}<]*)?\{[^}<]*white-space\s*:\s*(?:pre-wrap|pre-line|break-spaces))"_s,
      QRegularExpression::CaseInsensitiveOption);
  return html.contains(inlineStyle) || html.contains(sheetRule);
}

// Qt's reader keeps what a browser does not show: the white space before the end of a block or
// a <br> (the indentation of </p> or of the next <li>, the newline after the last paragraph)
// becomes a space, and a <br> that ends a block (<p><br/></p>, an empty paragraph in HTML from
// word processors) a line break of its own. Removes both, block by block; spaces stay where the
// HTML keeps white space and in <pre>.
void showAsBrowsersDo(QTextDocument& document, bool collapseSpaces) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const QString text = block.text();
    const bool trimSpaces = collapseSpaces && !block.blockFormat().nonBreakableLines();
    QList<qsizetype> removed;  // offsets in the block, in ascending order
    // Where the spaces before an offset start.
    const auto trailingSpaces = [&](qsizetype before) {
      qsizetype at = before;
      while (trimSpaces && at > 0 && text[at - 1] == u' ')
        --at;
      return at;
    };
    qsizetype end = trailingSpaces(text.size());
    if (end > 0 && text[end - 1] == QChar::LineSeparator) end = trailingSpaces(end - 1);
    for (qsizetype i = 0; i < end; ++i) {
      if (text[i] != QChar::LineSeparator) continue;
      for (qsizetype space = trailingSpaces(i); space < i; ++space)
        removed.append(space);
    }
    for (qsizetype i = end; i < text.size(); ++i)
      removed.append(i);
    QTextCursor cursor(block);
    for (auto it = removed.crbegin(); it != removed.crend(); ++it) {
      cursor.setPosition(block.position() + *it);
      cursor.deleteChar();
    }
  }
}

// Moves every run boundary that falls inside a user-perceived character to the character's
// start, so a combining mark or the second half of a pair never carries its own attributes.
void alignRunsToGraphemes(AttributedText& text) {
  const QList<qsizetype> boundaries = graphemeBoundaries(text.text());
  for (const AttributedText::Run& run : text.runs()) {
    const auto next = std::lower_bound(boundaries.begin(), boundaries.end(), run.start);
    if (next == boundaries.end() || *next == run.start) continue;
    const qsizetype clusterStart = *(next - 1);
    text.setAttributes(run.start, *next - run.start, text.attributesAt(clusterStart));
  }
}

// --- to QTextDocument ---------------------------------------------------------------------

QTextCharFormat characterFormat(const Attributes& attributes, ColorUse use, Appearance appearance) {
  QTextCharFormat format;
  if (attributes.contains(attr::fontFamily)) {
    format.setFontFamilies({attributes.value(attr::fontFamily).toString()});
  }
  if (attributes.contains(attr::fontSize)) {
    format.setFontPointSize(attributes.value(attr::fontSize).toDouble());
  }
  if (attributes.value(attr::bold).toBool()) format.setFontWeight(QFont::Bold);
  if (attributes.value(attr::italic).toBool()) format.setFontItalic(true);
  if (auto color = colorFor(attributes.value(attr::foreground), use, appearance)) {
    format.setForeground(*color);
  }
  if (auto color = colorFor(attributes.value(attr::background), use, appearance)) {
    format.setBackground(*color);
  }
  if (attributes.value(attr::underline).toInt() != int(LineStyle::none)) {
    format.setFontUnderline(true);
    if (auto color = colorFor(attributes.value(attr::underlineColor), use, appearance)) {
      format.setUnderlineColor(*color);
    }
  }
  if (attributes.value(attr::strikethrough).toInt() != int(LineStyle::none)) {
    format.setFontStrikeOut(true);
  }
  if (attributes.contains(attr::link)) {
    format.setAnchor(true);
    format.setAnchorHref(attributes.value(attr::link).toString());
  }
  // A redline's characters name their edit, so that a click in a preview finds it.
  if (attributes.contains(attr::veltoEditId)) {
    format.setProperty(kEditIdProperty, attributes.value(attr::veltoEditId).toString());
  }
  return format;
}

// Formats made from attribute maps, remembered by the map's shared data: maps copied from one
// another are found at once, without comparing their keys and values.
template <typename Format>
class FormatCache {
 public:
  explicit FormatCache(std::function<Format(const Attributes&)> make) : make_(std::move(make)) {}

  const Format& formatFor(const Attributes& attributes) {
    for (const auto& [known, format] : entries_) {
      if (known.isSharedWith(attributes)) return format;
    }
    if (entries_.size() == kSize) entries_.pop_back();
    entries_.emplace_front(attributes, make_(attributes));
    return entries_.front().second;
  }

 private:
  static constexpr std::size_t kSize = 8;
  std::function<Format(const Attributes&)> make_;
  std::deque<std::pair<Attributes, Format>> entries_;
};

QTextBlockFormat blockFormat(const Attributes& attributes) {
  QTextBlockFormat format;
  switch (Alignment(attributes.value(attr::alignment).toInt())) {
    case Alignment::left:
      format.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
      break;
    case Alignment::center:
      format.setAlignment(Qt::AlignHCenter);
      break;
    case Alignment::right:
      format.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
      break;
    case Alignment::justified:
      format.setAlignment(Qt::AlignJustify);
      break;
    case Alignment::natural:
      break;
  }
  if (attributes.contains(attr::lineSpacing)) {
    format.setLineHeight(attributes.value(attr::lineSpacing).toDouble(),
                         QTextBlockFormat::LineDistanceHeight);
  }
  return format;
}

// The start tags the expression finds (the element's name, then its attributes) with the
// declarations first in their style, so that a style of the element's own still decides.
QString withStyleFirst(const QString& html, const QRegularExpression& tag,
                       const QString& declarations) {
  static const QRegularExpression style(uR"(\bstyle\s*=\s*(["']))"_s,
                                        QRegularExpression::CaseInsensitiveOption);
  QString styled;
  qsizetype copied = 0;
  for (const QRegularExpressionMatch& match : tag.globalMatch(html)) {
    QString attributes = match.captured(2);
    const QRegularExpressionMatch own = style.match(attributes);
    if (own.hasMatch()) {
      attributes.insert(own.capturedEnd(), declarations);
    } else {
      attributes += u" style=\""_s + declarations + u'"';
    }
    styled += QStringView(html).sliced(copied, match.capturedStart() - copied);
    styled += u'<' + match.captured(1) + attributes + u'>';
    copied = match.capturedEnd();
  }
  if (copied == 0) return html;
  styled += QStringView(html).sliced(copied);
  return styled;
}

// Tags and styles that Qt's HTML reader ignores, rewritten into forms it reads.
QString mendHtml(QString html) {
  static const QRegularExpression struck(u"<(/?)(?:strike|del)\\b"_s,
                                         QRegularExpression::CaseInsensitiveOption);
  html.replace(struck, u"<\\1s"_s);
  static const QRegularExpression justified(
      uR"(<(p|div|h[1-6]|li|td|th)\b([^>]*?\bstyle\s*=\s*["'][^"']*text-align\s*:\s*justify))"_s,
      QRegularExpression::CaseInsensitiveOption);
  html.replace(justified, u"<\\1 align=\"justify\"\\2"_s);
  // A fragment's leading <meta charset> (Chromium's, ours) would open a block of its own before
  // an empty first paragraph; the bytes are decoded by then.
  static const QRegularExpression charset(uR"(<meta\s+charset\s*=[^>]*>)"_s,
                                          QRegularExpression::CaseInsensitiveOption);
  html.remove(charset);
  // Qt's reader drops a <p> with nothing in it, a word processor's empty paragraph (AbiWord's);
  // a browser's copy writes one as <p><br></p>, which it reads as an empty paragraph.
  static const QRegularExpression emptyParagraph(uR"((<p(?:\s[^>]*)?>)\s*(</p\s*>))"_s,
                                                 QRegularExpression::CaseInsensitiveOption);
  html.replace(emptyParagraph, u"\\1<br>\\2"_s);
  // A <p> is marked by a block state, which Qt's reader keeps on its block.
  static const QRegularExpression paragraph(uR"(<(p)(\s[^>]*)?>)"_s,
                                            QRegularExpression::CaseInsensitiveOption);
  html = withStyleFirst(html, paragraph, u"-qt-user-state:%1;"_s.arg(kParagraphElement));
  // Qt gives a link its palette's colour and an underline, which are not the text's: the link's
  // own style, and what is inside it, still says otherwise.
  static const QRegularExpression link(uR"(<(a)(\s[^>]*)?>)"_s,
                                       QRegularExpression::CaseInsensitiveOption);
  return withStyleFirst(
      html, link, u"color:%1; text-decoration:none;"_s.arg(kNoLinkColor.name(QColor::HexRgb)));
}

}  // namespace

std::optional<QColor> colorFor(const QVariant& value, ColorUse use, Appearance appearance) {
  const Color color = value.value<Color>();
  if (!color.isValid()) return std::nullopt;
  if (use == ColorUse::exchange && color.name() == Color::Named::text) return std::nullopt;
  return color.resolve(use == ColorUse::exchange ? Appearance::light : appearance);
}

AttributedText fromPlainText(const QString& text) {
  return AttributedText(text);
}

QString toPlainText(const AttributedText& text) {
  QString plain = text.text();
  plain.replace(QChar::LineSeparator, u'\n');
  return plain;
}

AttributedText fromTextDocument(const QTextDocument& document) {
  AttributedText result;
  Attributes previousParagraph;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const Attributes paragraph = paragraphAttributes(block);
    // A heading's text is bold by its element: written back, a heading needs no <b>.
    const bool heading = block.blockFormat().headingLevel() > 0;
    if (block != document.begin()) {
      // The paragraph break belongs to the paragraph it ends.
      Attributes breakAttributes = characterAttributes(block.previous().charFormat());
      if (previousParagraph.value(attr::block).toString().startsWith(u'h')) {
        breakAttributes.remove(attr::bold);
      }
      breakAttributes.insert(previousParagraph);
      result.append(AttributedText(u"\n"_s, breakAttributes));
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      Attributes attributes = characterAttributes(fragment.charFormat());
      if (heading) attributes.remove(attr::bold);
      attributes.insert(paragraph);
      result.append(AttributedText(plainBlockText(fragment.text()), attributes));
    }
    previousParagraph = paragraph;
  }
  return result;
}

struct TextDocumentWriter::State {
  State(AttributedText text, ColorUse use, Appearance appearance)
      : text(std::move(text)),
        characterFormats([use, appearance](const Attributes& attributes) {
          return characterFormat(attributes, use, appearance);
        }),
        blockFormats(blockFormat) {}

  AttributedText text;
  // A redline's runs share a few attribute maps (the text's own, the deleted and the inserted
  // marks), so a format is made once per shared map, not once per run or paragraph.
  FormatCache<QTextCharFormat> characterFormats;
  FormatCache<QTextBlockFormat> blockFormats;
  qsizetype run = 0;  // the next run to write (from `at`)
  qsizetype at = 0;   // the text written up to
  bool started = false;
  qsizetype longestBlock = 0;  // 0: a paragraph is one block however long
  qsizetype blockLength = 0;   // characters in the block written last
};

TextDocumentWriter::TextDocumentWriter(AttributedText text, ColorUse use, Appearance appearance,
                                       qsizetype longestBlock)
    : state_(std::make_unique<State>(std::move(text), use, appearance)) {
  state_->longestBlock = std::max<qsizetype>(0, longestBlock);
}

TextDocumentWriter::~TextDocumentWriter() = default;

qsizetype TextDocumentWriter::written() const {
  return state_->at;
}

bool TextDocumentWriter::isDone() const {
  return state_->run >= state_->text.runs().size();
}

bool TextDocumentWriter::writeUntil(QTextDocument& document, qsizetype end) {
  State& s = *state_;
  const QString& plain = s.text.text();
  const QList<AttributedText::Run>& runs = s.text.runs();
  QTextCursor cursor(&document);
  cursor.movePosition(QTextCursor::End);
  // One change for whoever listens (the layout lays the piece out once).
  cursor.beginEditBlock();
  if (!s.started) {
    cursor.setBlockFormat(s.blockFormats.formatFor(s.text.attributesAt(0)));
    s.started = true;
  }
  // CR LF is one paragraph break: the carriage return before a line feed is left out (whichever
  // run it ends), as QTextCursor would break the paragraph at it once more.
  const auto withoutCrBeforeLf = [&plain](qsizetype from, qsizetype to) {
    const bool crLf =
        to > from && to < plain.size() && plain[to] == u'\n' && plain[to - 1] == u'\r';
    return crLf ? to - 1 : to;
  };
  // Characters [from, to) of the text into the paragraph being written; with a longest block, a
  // paragraph that grows past it goes on in a block of its own, from after a space near the
  // limit where there is one (never between the halves of a surrogate pair).
  const auto insert = [&](qsizetype from, qsizetype to, const QTextCharFormat& format) {
    while (from < to) {
      if (s.longestBlock > 0 && s.blockLength >= s.longestBlock) {
        cursor.insertBlock(cursor.blockFormat(), format);
        s.blockLength = 0;
      }
      qsizetype stop = to;
      if (s.longestBlock > 0 && s.blockLength + (to - from) > s.longestBlock) {
        stop = from + (s.longestBlock - s.blockLength);
        const qsizetype earliest = std::max(from + 1, stop - kSpaceSearch);
        for (qsizetype i = stop; i >= earliest; --i) {
          if (plain[i - 1] == u' ') {
            stop = i;
            break;
          }
        }
        if (stop - 1 > from && plain[stop - 1].isHighSurrogate()) --stop;
      }
      cursor.insertText(plain.mid(from, stop - from), format);
      s.blockLength += stop - from;
      if (stop < to) s.blockLength = s.longestBlock;  // the rest goes into a block of its own
      from = stop;
    }
  };
  while (s.run < runs.size() && s.at < end) {
    const AttributedText::Run& run = runs[s.run];
    const qsizetype runEnd = run.start + run.length;
    s.at = std::max(s.at, run.start);
    const QTextCharFormat& format = s.characterFormats.formatFor(run.attributes);
    while (s.at < runEnd) {
      // A piece ends at `end` inside a long run too, so that no piece is longer than asked;
      // the line feed is looked for only that far.
      qsizetype stop = std::min(runEnd, std::max(end, s.at + 1));
      if (stop < runEnd && plain[stop - 1].isHighSurrogate()) ++stop;
      const qsizetype found = QStringView(plain).sliced(s.at, stop - s.at).indexOf(u'\n');
      if (found < 0) {
        insert(s.at, withoutCrBeforeLf(s.at, stop), format);
        s.at = stop;
        break;
      }
      const qsizetype lineFeed = s.at + found;
      insert(s.at, withoutCrBeforeLf(s.at, lineFeed), format);
      cursor.insertBlock(s.blockFormats.formatFor(s.text.attributesAt(lineFeed + 1)), format);
      s.blockLength = 0;
      s.at = lineFeed + 1;
      if (s.at >= end) break;  // a piece may end after a paragraph
    }
    if (s.at >= runEnd) ++s.run;
  }
  cursor.endEditBlock();
  return isDone();
}

std::unique_ptr<QTextDocument> toTextDocument(const AttributedText& text, ColorUse use,
                                              Appearance appearance) {
  auto document = std::make_unique<QTextDocument>();
  // Built in one go: nothing to undo.
  document->setUndoRedoEnabled(false);
  TextDocumentWriter(text, use, appearance).writeUntil(*document, text.length());
  return document;
}

AttributedText fromHtml(const QString& html) {
  QString source = html;
  if (source.startsWith(QChar(0xFEFF))) source.remove(0, 1);
  while (source.endsWith(QChar(0)))
    source.chop(1);
  QTextDocument document;
  document.setHtml(mendHtml(source));
  showAsBrowsersDo(document, !keepsWhiteSpace(source));
  AttributedText text = fromTextDocument(document);
  alignRunsToGraphemes(text);
  return text;
}

bool holdsFormattingNotKept(const QString& html) {
  static const QRegularExpression notKept(
      uR"(<(?:table|img|pre|blockquote|hr|dl|sub|sup|code|kbd|samp|tt|figure|picture|video|audio|iframe|object|embed|canvas|svg|math|input|button|select|textarea|details)\b)"_s,
      QRegularExpression::CaseInsensitiveOption);
  return html.contains(notKept);
}

AttributedText withoutPageStyle(AttributedText text) {
  const QString& plain = text.text();
  const QList<AttributedText::Run> runs = text.runs();
  for (const QString& key : {attr::fontFamily, attr::fontSize, attr::foreground}) {
    std::optional<QVariant> value;
    bool uniform = true;
    bool inEveryParagraph = true;
    bool inThisParagraph = false;
    bool paragraphHasText = false;
    qsizetype run = 0;
    for (qsizetype at = 0; at <= plain.size() && uniform && inEveryParagraph; ++at) {
      const bool paragraphEnd = at == plain.size() || isParagraphBreak(plain[at]);
      if (paragraphEnd) {
        if (paragraphHasText && !inThisParagraph) inEveryParagraph = false;
        inThisParagraph = paragraphHasText = false;
        continue;
      }
      while (runs[run].start + runs[run].length <= at)
        ++run;
      paragraphHasText = true;
      const auto found = runs[run].attributes.constFind(key);
      if (found == runs[run].attributes.constEnd()) continue;
      inThisParagraph = true;
      if (!value) {
        value = *found;
      } else if (*value != *found) {
        uniform = false;
      }
    }
    if (value && uniform && inEveryParagraph) text.removeAttribute(key, 0, text.length());
  }
  return text;
}

QString decodeHtml(const QByteArray& bytes) {
  const auto encoding = QStringConverter::encodingForData(bytes);
  QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8),
                         QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  while (text.endsWith(QChar(0)))
    text.chop(1);
  return text;
}

}  // namespace velto::formats
