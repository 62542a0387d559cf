/*
 * Shows the RTF that rtf::write produces for an attributed text, decoded from UTF-8, as read-only
 * monospaced source, and reapplies palette colours on each appearance change. setAttributedText
 * remembers the last value it was given, counting "no text" as a value too, and rebuilds the
 * source only when a different one arrives.
 */
#include "inspectors/attributed_string/RTFSourceView.h"

#include <QStringDecoder>

#include "core/Rtf.h"
#include "ui/Palette.h"
#include "ui/TextStyles.h"

namespace velto {

using namespace Qt::StringLiterals;
using ui::Palette;
using ui::PaletteColor;

RTFSourceView::RTFSourceView(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setFrameShape(QFrame::NoFrame);
  setFont(ui::monospaced(ui::font(ui::TextStyle::caption)));
  applyColours();
  Palette::onChange(this, [this](Appearance) { applyColours(); });
}

QString RTFSourceView::decodedRtf(const QByteArray& bytes) {
  // A stateless decoder reports invalid UTF-8 through hasError. When that happens, the whole
  // source is replaced by one failure message instead of partly decoded text.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return u"Failed to decode RTF"_s;
  return text;
}

QString RTFSourceView::rtfSource(const std::optional<AttributedText>& text) {
  if (!text) return u"No RTF content available"_s;
  return decodedRtf(rtf::write(*text));
}

void RTFSourceView::setAttributedText(const std::optional<AttributedText>& text) {
  // shown_ is empty before the first call, so the first call always sets the text, even for no
  // text. After that, an equal value skips the rewrite.
  if (shown_ && *shown_ == text) return;
  shown_ = text;
  setPlainText(rtfSource(text));
}

void RTFSourceView::applyColours() {
  QPalette colours = palette();
  colours.setColor(QPalette::Base, Palette::color(PaletteColor::baseBackground));
  colours.setColor(QPalette::Text, Palette::color(PaletteColor::textColor));
  setPalette(colours);
}

}  // namespace velto
