/*
 * Draws an arc whose angle comes from the time since it was last shown; a 16 ms timer only asks
 * for repaints, and runs only while the widget is shown.
 */
#include "ui/ArcSpinner.h"

#include <QPainter>

namespace velto::ui {

ArcSpinner::ArcSpinner(Style style, QWidget* parent) : QWidget(parent), style_(std::move(style)) {
  setFixedSize(style_.side, style_.side);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  ticker_.setInterval(16);
  connect(&ticker_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

qreal ArcSpinner::rotation(qint64 elapsedMs, qint64 turnMs) {
  // Example: 1500 ms into a 1000 ms turn gives 360 × 500 / 1000 = 180 degrees; turnMs must not be
  // zero.
  return 360.0 * qreal(elapsedMs % turnMs) / qreal(turnMs);
}

void ArcSpinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  clock_.start();
  ticker_.start();
}

void ArcSpinner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  ticker_.stop();
}

void ArcSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(width() / 2.0, height() / 2.0);
  // Before the first show the clock is invalid, so the arc rests at 0 degrees.
  painter.rotate(rotation(clock_.isValid() ? clock_.elapsed() : 0, style_.turn.count()));
  const QColor color = style_.color ? style_.color(*this) : palette().color(QPalette::WindowText);
  const qreal r = style_.radius;
  const QRectF ring(-r, -r, 2 * r, 2 * r);
  if (style_.trackAlpha > 0) {
    QColor track = color;
    // The track scales the arc colour's own alpha: 0.25 on an opaque colour gives a quarter-opaque
    // ring.
    track.setAlphaF(track.alphaF() * style_.trackAlpha);
    painter.setPen(QPen(track, style_.line));
    painter.drawEllipse(ring);
  }
  painter.setPen(QPen(color, style_.line, Qt::SolidLine, Qt::RoundCap));
  // Qt counts angles anticlockwise in sixteenths of a degree: a negative span runs clockwise.
  painter.drawArc(ring, 0, -qRound(style_.sweep * 16));
}

}  // namespace velto::ui
