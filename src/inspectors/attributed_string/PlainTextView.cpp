/*
 * Shows captured text read-only in the monospaced body font, with kMarker inserted where
 * caretOffset places the caret. Its colours come from the palette and are set again on every
 * appearance change.
 */
#include "inspectors/attributed_string/PlainTextView.h"

#include "inspectors/attributed_string/CaretOffset.h"
#include "ui/Palette.h"
#include "ui/TextStyles.h"

namespace velto {

using ui::Palette;
using ui::PaletteColor;

PlainTextView::PlainTextView(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setFrameShape(QFrame::NoFrame);
  setFont(ui::monospaced(ui::font(ui::TextStyle::body)));
  applyColours();
  Palette::onChange(this, [this](Appearance) { applyColours(); });
}

QString PlainTextView::displayText(const QString& text, std::optional<qsizetype> caret) {
  const auto at = caretOffset(text, caret);
  // Without an offset from caretOffset the text is shown unchanged. For "abc" with offset 1, the
  // result is "a" + "<cursor>" + "bc", which is "a<cursor>bc".
  if (!at) return text;
  return text.first(*at) + kMarker + text.sliced(*at);
}

void PlainTextView::setContent(const QString& text, std::optional<qsizetype> caret) {
  setPlainText(displayText(text, caret));
}

void PlainTextView::applyColours() {
  QPalette colours = palette();
  colours.setColor(QPalette::Base, Palette::color(PaletteColor::baseBackground));
  colours.setColor(QPalette::Text, Palette::color(PaletteColor::textColor));
  setPalette(colours);
}

}  // namespace velto
