/*
 * Provides labels whose colour comes from a callback that is called again whenever the palette's
 * appearance changes. An elided Label paints its own single line and reports its full text width
 * as its preferred size but zero as its minimum. SymbolLabel shows a tinted IconRegistry pixmap at
 * a fixed square size and redraws it on appearance changes, name changes and colour changes.
 */
#include "ui/Label.h"

#include <QPainter>

#include "ui/IconRegistry.h"

namespace velto::ui {

ColorSource paletteSource(PaletteColor color, qreal opacity) {
  // The capture is by value, so the source stays valid on its own. With a palette alpha of 1.0 and
  // an opacity of 0.5, the result has alpha 0.5.
  return [color, opacity] {
    QColor value = Palette::color(color);
    value.setAlphaF(value.alphaF() * opacity);
    return value;
  };
}

Label::Label(const QString& text, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setForegroundRole(QPalette::WindowText);
  setText(text);
  // This constructor sets no colour source, so applyColor does nothing until one is given.
  Palette::onChange(this, [this](Appearance) { applyColor(); });
}

Label::Label(const QString& text, const QFont& font, ColorSource color, QWidget* parent)
    : Label(text, parent) {
  color_ = std::move(color);
  setFont(font);
  applyColor();
}

Label::Label(const QString& text, const QFont& font, PaletteColor color, QWidget* parent,
             qreal opacity)
    : Label(text, font, paletteSource(color, opacity), parent) {}

void Label::setColor(ColorSource color) {
  color_ = std::move(color);
  applyColor();
}

void Label::setColor(PaletteColor color, qreal opacity) {
  setColor(paletteSource(color, opacity));
}

QColor Label::color() const {
  return palette().color(QPalette::WindowText);
}

void Label::applyColor() {
  // With no source set, the inherited palette stays as it is.
  if (!color_) return;
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, color_());
  setPalette(colours);
}

void Label::setElided(bool elided) {
  elided_ = elided;
  // The size hints depend on elided_, so the layout must ask again.
  updateGeometry();
  update();
}

QString Label::shownText() const {
  if (!elided_) return text();
  // Elision uses the current width, so the shown text changes when the label is resized.
  return fontMetrics().elidedText(text(), Qt::ElideRight, width());
}

QSize Label::sizeHint() const {
  if (!elided_) return QLabel::sizeHint();
  return {fontMetrics().horizontalAdvance(text()), QLabel::sizeHint().height()};
}

QSize Label::minimumSizeHint() const {
  if (!elided_) return QLabel::minimumSizeHint();
  // A zero minimum width lets a layout shrink the label below its text, and paintEvent then cuts
  // it.
  return {0, QLabel::minimumSizeHint().height()};
}

void Label::paintEvent(QPaintEvent* event) {
  if (!elided_) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  // The elided text is drawn left-aligned and vertically centred. The QLabel's alignment, margins
  // and indent are not applied here.
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

SymbolLabel::SymbolLabel(const QString& name, int side, Tint color, QWidget* parent)
    : QLabel(parent), name_(name), side_(side), color_(std::move(color)) {
  setFixedSize(side, side);
  setAccessibleName(name);
  render();
  // The pixmap is tinted when it is made, so it must be rebuilt for each new appearance.
  Palette::onChange(this, [this](Appearance) { render(); });
}

void SymbolLabel::setName(const QString& name) {
  // An unchanged name skips rebuilding the pixmap.
  if (name == name_) return;
  name_ = name;
  setAccessibleName(name);
  render();
}

void SymbolLabel::setColor(Tint color) {
  color_ = std::move(color);
  render();
}

void SymbolLabel::render() {
  // An unknown name gives a null pixmap, which leaves the label empty at its fixed size.
  setPixmap(IconRegistry::pixmap(name_, QSize(side_, side_), color_.value(), devicePixelRatioF()));
}

}  // namespace velto::ui
