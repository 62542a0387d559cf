/*
 * Reads a copy's clipboard forms into formatted text and looks for Velto's marker in them.
 * readCopiedText tries RTF, then HTML, then plain text, and takes the first whose text agrees with
 * the plain form. readMarkedCopy adds where the marker stands in that text and whether any offered
 * form holds it. withoutMarker drops a single marker from the text read, and mayBeCaretLine tells
 * whether a copy is the caret's whole line.
 */
#include "capture/CopiedForms.h"

#include <QRegularExpression>

#include "capture/Capture.h"
#include "capture/FieldText.h"
#include "capture/LogLines.h"
#include "core/AttributedTextFormats.h"
#include "core/Log.h"
#include "core/Rtf.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

const QString kRtf = u"text/rtf"_s;
const QString kHtml = u"text/html"_s;
const QString kPlain = u"text/plain"_s;

// A copy's HTML as the capture reads it.
struct CopiedHtml {
  std::optional<AttributedText> text;
  std::optional<formats::HtmlRefusal> refusal;  // why it was not read
  // Its text, or where it was not read its source, holds the marker (looked for on request).
  bool showsMarker = false;
};

// A browser marks a copy that begins or ends at a paragraph's edge with a <br> of the class
// "Apple-interchange-newline": it stands for the paragraph break the copy crosses there (its plain
// text has a line feed), where a <br> of its own would read as a line break inside a paragraph.
void readInterchangeBreaks(const QByteArray& bytes, AttributedText& text) {
  // The special <br> must stand at the very start, after only whitespace or <meta> tags, or at the
  // very end, after only whitespace.
  static const QRegularExpression first(
      u"^(?:\\s|<meta[^>]*>)*<br class=\"?Apple-interchange-newline\"?\\s*/?>"_s,
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression last(u"<br class=\"?Apple-interchange-newline\"?\\s*/?>\\s*$"_s,
                                       QRegularExpression::CaseInsensitiveOption);
  const QString source = formats::decodeHtml(bytes);
  const QString plain = text.text();
  // Swaps the character at `at` for a paragraph break carrying that character's attributes, one
  // character for one, so the other position stays valid.
  const auto paragraphBreakAt = [&text](qsizetype at) {
    text.replace(at, 1, AttributedText(u"\n"_s, text.attributesAt(at)));
  };
  // Only where the read text ends (or, below, begins) with a line separator, which is how that
  // <br> was read, and the source carries the special <br> at that edge.
  if (!plain.isEmpty() && plain.back() == QChar::LineSeparator && last.match(source).hasMatch()) {
    paragraphBreakAt(plain.size() - 1);
  }
  if (!plain.isEmpty() && plain.front() == QChar::LineSeparator && first.match(source).hasMatch()) {
    paragraphBreakAt(0);
  }
}

// Text that was read is always searched for the marker; the decoded source of a refused copy is
// searched only with findMarker.
CopiedHtml readHtml(const QByteArray& bytes, bool findMarker) {
  CopiedHtml html;
  auto text = formats::fromHtmlWithinBounds(bytes);
  if (text) {
    readInterchangeBreaks(bytes, *text);
    html.showsMarker = text->text().contains(kMarker);
    html.text = std::move(*text);
  } else {
    html.refusal = text.error();
    html.showsMarker = findMarker && formats::decodeHtml(bytes).contains(kMarker);
  }
  return html;
}

QString refusalLine(formats::HtmlRefusal refusal, bool plainOnOffer) {
  QString why;
  switch (refusal) {
    case formats::HtmlRefusal::tooLarge:
      why = u"is too large"_s;
      break;
    case formats::HtmlRefusal::tooDeep:
      why = u"is nested too deeply"_s;
      break;
    case formats::HtmlRefusal::tooManyImages:
      why = u"holds too many images"_s;
      break;
  }
  return capture_log::htmlRefused(why, plainOnOffer);
}

}  // namespace

CopiedForms CopiedForms::from(const Clipboard& clipboard) {
  return CopiedForms{clipboard.readTextBytes(), clipboard.read(kRtf), clipboard.read(kHtml)};
}

std::optional<AttributedText> readCopiedText(const CopiedForms& forms, bool* formattingNotRead) {
  std::optional<QString> plain;
  if (forms.plain) plain = QString::fromUtf8(*forms.plain);
  // With no plain form the read text is taken as it is. Otherwise asFieldText must agree with the
  // plain text, and a disagreeing form falls through to the next one.
  const auto asField = [&plain](AttributedText text) -> std::optional<AttributedText> {
    if (!plain) return text;
    return asFieldText(std::move(text), *plain);
  };
  // RTF is tried first; when it succeeds, *formattingNotRead keeps whatever the caller set.
  if (forms.rtf) {
    auto text = rtf::read(*forms.rtf);
    if (!text) {
      Log::write(capture_log::rtfUnread());
    } else if (auto field = asField(std::move(*text))) {
      Log::write(capture_log::fromRtf());
      return field;
    } else {
      Log::write(capture_log::rtfDisagrees());
    }
  }
  if (forms.html) {
    CopiedHtml html = readHtml(*forms.html, false);
    if (html.refusal) {
      Log::write(refusalLine(*html.refusal, plain.has_value()));
    } else if (auto field = asField(std::move(*html.text))) {
      Log::write(capture_log::fromHtml());
      // What a write-back could not give back is said before it.
      if (formattingNotRead) {
        *formattingNotRead = formats::holdsFormattingNotKept(formats::decodeHtml(*forms.html));
      }
      // A browser's copy gives every block the page's font and colour.
      return formats::withoutPageStyle(std::move(*field));
    } else {
      Log::write(capture_log::htmlDisagrees());
    }
  }
  if (plain) {
    Log::write(capture_log::fromPlain());
    // Falling back to plain text while RTF or HTML was on offer means that formatting went unread.
    if (formattingNotRead) *formattingNotRead = forms.rtf || forms.html;
    return formats::fromPlainText(*plain);
  }
  // Returns nothing where there is no plain form and neither RTF nor HTML gave text.
  return std::nullopt;
}

bool plainShowsMarker(const CopiedForms& forms) {
  static const QByteArray marker = kMarker.toUtf8();
  // Searches the raw plain bytes for the marker's UTF-8 encoding, with no decoding.
  return forms.plain && forms.plain->contains(QByteArrayView(marker));
}

MarkedReading readMarkedCopy(const CopiedForms& forms, const ClipboardContents& everyForm,
                             bool plainShows) {
  MarkedReading reading;
  reading.text = readCopiedText(forms, &reading.formattingNotRead);
  const qsizetype at = reading.text ? reading.text->text().indexOf(kMarker) : -1;
  if (at >= 0) reading.markerAt = at;
  // markerAt needs the marker in the text that was read, but showsMarker also counts the plain
  // bytes and every offered plain, HTML or RTF form, so a marker in a refused HTML copy still
  // shows.
  reading.showsMarker = plainShows || at >= 0 || offersMarker(everyForm);
  return reading;
}

bool offersMarker(const ClipboardContents& offered) {
  for (const ClipboardRepresentation& representation : offered.representations) {
    const QString& type = representation.first;
    const QByteArray& bytes = representation.second;
    // Plain types are matched by prefix, so variants with a charset count too; RTF is read under
    // both of its types.
    if (type.startsWith(kPlain) && QString::fromUtf8(bytes).contains(kMarker)) return true;
    if (type == kHtml && readHtml(bytes, true).showsMarker) return true;
    if (type == kRtf || type == u"application/rtf"_s) {
      auto text = rtf::read(bytes);
      if (text && text->text().contains(kMarker)) return true;
    }
  }
  return false;
}

std::optional<AttributedText> withoutMarker(const std::optional<AttributedText>& text,
                                            std::optional<qsizetype> at) {
  std::optional<AttributedText> unmarked;
  // Returns nothing without text or a position, or where another marker starts after `at`. For
  // example, "ab" + kMarker + "c" with at 2 gives "abc".
  if (!text || !at || text->text().indexOf(kMarker, *at + 1) >= 0) return unmarked;
  unmarked = *text;
  unmarked->remove(*at, kMarker.size());
  return unmarked;
}

// The line holding `at` runs from just after the previous line feed up to and including the next
// one. For example, "one\ntwo" at 5 gives "two", which a copy "two\r\n" matches once its \r is
// dropped and the extra \n is allowed.
bool mayBeCaretLine(const QString& text, qsizetype at, const QString& copied) {
  const qsizetype lineStart = at == 0 ? 0 : text.lastIndexOf(u'\n', at - 1) + 1;
  const qsizetype newline = text.indexOf(u'\n', at);
  const qsizetype lineEnd = newline < 0 ? text.size() : newline + 1;
  const QString line = text.mid(lineStart, lineEnd - lineStart);
  const QString copiedLine = QString(copied).remove(u'\r');
  return copiedLine == line || copiedLine == line + u'\n';
}

}  // namespace velto
