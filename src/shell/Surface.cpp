/*
 * Paints a plain widget area from colour sources read at paint time, with rounded corners and a 1
 * px border once a radius is set; each setter stores its source and schedules a repaint.
 */
#include "shell/Surface.h"

#include <QPainter>
#include <QPainterPath>

namespace velto::shell {

Surface::Surface(ColorSource fill, QWidget* parent) : QWidget(parent), fill_(std::move(fill)) {}

void Surface::setFill(ColorSource fill) {
  fill_ = std::move(fill);
  update();
}

void Surface::setRadius(qreal radius) {
  radius_ = radius;
  update();
}

void Surface::setBorder(ColorSource border) {
  border_ = std::move(border);
  update();
}

QColor Surface::fillColor() const {
  return fill_ ? fill_() : QColor(Qt::transparent);
}

QColor Surface::borderColor() const {
  return border_ ? border_() : QColor(Qt::transparent);
}

Surface* Surface::divider(QWidget* parent) {
  auto* line = new Surface(paletteSource(ui::PaletteColor::borderOutline), parent);
  line->setFixedHeight(1);
  line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return line;
}

void Surface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF area = QRectF(rect());
  // With no radius the area is filled square and no border is drawn, even when one is set.
  if (radius_ <= 0) {
    painter.fillRect(area, fillColor());
    return;
  }
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(area, radius_, radius_);
  painter.fillPath(shape, fillColor());
  if (border_) {
    QPainterPath outline;
    // A 1 px stroke is centred on its path, so the path is inset half a pixel to keep the line
    // whole inside the widget.
    outline.addRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), radius_ - 0.5, radius_ - 0.5);
    painter.strokePath(outline, QPen(borderColor(), 1.0));
  }
}

}  // namespace velto::shell
