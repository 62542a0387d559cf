/*
 * Paints one registry symbol as a square of glyphSize_ pixels centred in the widget, fetching the
 * pixmap and its tint on every paint, so setName and setColor only need to ask for a repaint.
 */
#include "shell/IconView.h"

#include <QPainter>

#include "ui/IconRegistry.h"

namespace velto::shell {

IconView::IconView(QString name, int glyphSize, ColorSource color, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), glyphSize_(glyphSize), color_(std::move(color)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(name_);
}

void IconView::setName(const QString& name) {
  name_ = name;
  setAccessibleName(name_);
  update();
}

void IconView::setColor(ColorSource color) {
  color_ = std::move(color);
  update();
}

QColor IconView::color() const {
  // With no colour source set, the symbol is tinted black.
  return color_ ? color_() : QColor(Qt::black);
}

void IconView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPixmap glyph =
      ui::IconRegistry::pixmap(name_, QSize(glyphSize_, glyphSize_), color(), devicePixelRatioF());
  // Halving the leftover space centres the symbol: a widget 30 pixels wide with a 20 pixel glyph
  // draws it from x = 5.
  painter.drawPixmap((width() - glyphSize_) / 2, (height() - glyphSize_) / 2, glyph);
}

}  // namespace velto::shell
