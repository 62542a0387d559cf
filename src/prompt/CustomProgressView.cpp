#include "prompt/CustomProgressView.h"

#include <QPainter>

#include "ui/Palette.h"

namespace velto {

CustomProgressView::CustomProgressView(QWidget* parent) : QWidget(parent) {
  setFixedSize(kSide, kSide);
  ticker_.setInterval(16);
  connect(&ticker_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

qreal CustomProgressView::rotation(qint64 elapsedMs) {
  return 360.0 * qreal(elapsedMs % kTurnMs) / kTurnMs;
}

void CustomProgressView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  clock_.start();
  ticker_.start();
}

void CustomProgressView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  ticker_.stop();
}

void CustomProgressView::paintEvent(QPaintEvent*) {
  constexpr qreal kLine = 1.5;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(width() / 2.0, height() / 2.0);
  painter.rotate(rotation(clock_.isValid() ? clock_.elapsed() : 0));
  QPen pen(ui::Palette::color(ui::PaletteColor::borderOutline), kLine);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  const qreal radius = (kSide - kLine) / 2.0;
  // Qt counts angles anticlockwise in sixteenths of a degree; the arc runs clockwise from the
  // right, as a trimmed circle does.
  painter.drawArc(QRectF(-radius, -radius, 2 * radius, 2 * radius), 0, -int(0.7 * 360 * 16));
}

}  // namespace velto
