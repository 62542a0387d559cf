/*
 * Shows text whose window-text palette colour is recomputed from its colour source when built, on
 * setColor, and on every appearance change of the palette.
 */
#include "shell/ThemedLabel.h"

namespace velto::shell {

ThemedLabel::ThemedLabel(const QString& text, const QFont& font, ColorSource color, QWidget* parent)
    : QLabel(text, parent), color_(std::move(color)) {
  setFont(font);
  applyColor();
  ui::Palette::onChange(this, [this](Appearance) { applyColor(); });
}

void ThemedLabel::setColor(ColorSource color) {
  color_ = std::move(color);
  applyColor();
}

QColor ThemedLabel::color() const {
  return palette().color(QPalette::WindowText);
}

void ThemedLabel::applyColor() {
  QPalette colours = palette();
  // Without a source the text falls back to black.
  colours.setColor(QPalette::WindowText, color_ ? color_() : QColor(Qt::black));
  setPalette(colours);
}

}  // namespace velto::shell
