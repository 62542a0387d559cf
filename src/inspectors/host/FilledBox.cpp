/*
 * Paints FilledBox as an antialiased rounded rectangle and Divider as a solid line, both reading
 * palette colours at each paint, so they follow the appearance. The setters store their values and
 * call update() to schedule a repaint.
 */
#include "inspectors/host/FilledBox.h"

#include <QPainter>

namespace velto {

using ui::Palette;
using ui::PaletteColor;

namespace {

// The alpha, from 0 to 1, replaces whatever alpha the palette colour had.
QColor withAlpha(PaletteColor color, qreal alpha) {
  QColor value = Palette::color(color);
  value.setAlphaF(alpha);
  return value;
}

}  // namespace

FilledBox::FilledBox(PaletteColor fill, qreal alpha, qreal radius, QWidget* parent)
    : QWidget(parent), fill_(fill), alpha_(alpha), radius_(radius) {}

void FilledBox::setOutline(PaletteColor color, qreal alpha) {
  outline_ = {color, alpha};
  update();
}

void FilledBox::setFill(PaletteColor fill, qreal alpha) {
  fill_ = fill;
  alpha_ = alpha;
  update();
}

void FilledBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Inset by half a pixel so a 1-pixel outline lies on pixel centres and is not cut at the edges.
  const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(outline_ ? QPen(withAlpha(outline_->first, outline_->second), 1) : Qt::NoPen);
  // An alpha of 0 or less draws no fill, leaving only the outline if one is set.
  painter.setBrush(alpha_ > 0 ? withAlpha(fill_, alpha_) : Qt::transparent);
  painter.drawRoundedRect(area, radius_, radius_);
}

Divider::Divider(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
  if (orientation == Qt::Horizontal) {
    // Only the thickness is fixed; the length comes from the layout.
    setFixedHeight(1);
  } else {
    setFixedWidth(1);
  }
}

void Divider::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), Palette::color(PaletteColor::borderOutline));
}

}  // namespace velto
