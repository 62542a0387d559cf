/*
 * Paints three dots whose radii follow a scale computed from the time since the widget was shown,
 * repainting every 16 ms while visible. showEvent restarts both the clock and the ticker,
 * hideEvent stops the ticker, and each paint asks dotScale for each dot's scale.
 */
#include "prompt/transcript/PulsingDotsIndicator.h"

#include <QEasingCurve>
#include <QPainter>

namespace velto {

namespace {

constexpr int kFrameMs = 16;

}  // namespace

PulsingDotsIndicator::PulsingDotsIndicator(Style style, QWidget* parent)
    : QWidget(parent), style_(style) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  ticker_.setInterval(kFrameMs);
  connect(&ticker_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

qreal PulsingDotsIndicator::dotScale(const Style& style, int dot, qint64 elapsedMs) {
  // Example with restingScale 0.5 and delayStepMs 200: dot 0 at 900 ms has running 900, half cycle
  // 1 (shrinking), within 0.5, progress 0.5, eased to 0.5, scale 0.75; dot 2 at 300 ms has running
  // -100 and stays at rest.
  const qint64 running = elapsedMs - qint64(dot) * style.delayStepMs;
  if (running <= 0) return style.restingScale;
  // Out and back, without end: even half cycles swell, odd ones shrink.
  const qint64 halfCycle = running / kHalfCycleMs;
  const qreal within = qreal(running % kHalfCycleMs) / kHalfCycleMs;
  const qreal progress = halfCycle % 2 == 0 ? within : 1.0 - within;
  static const QEasingCurve easeInOut(QEasingCurve::InOutSine);
  return style.restingScale + (1.0 - style.restingScale) * easeInOut.valueForProgress(progress);
}

QSize PulsingDotsIndicator::sizeHint() const {
  return {3 * kDotSize + 2 * style_.gap, kDotSize};
}

void PulsingDotsIndicator::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  clock_.start();
  ticker_.start();
}

void PulsingDotsIndicator::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  ticker_.stop();
}

void PulsingDotsIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ui::Palette::color(style_.color));
  // Before the first show the clock is invalid, so every dot paints at its resting scale.
  const qint64 elapsed = clock_.isValid() ? clock_.elapsed() : 0;
  const qreal middle = height() / 2.0;
  for (int dot = 0; dot < 3; ++dot) {
    const qreal radius = kDotSize / 2.0 * dotScale(style_, dot, elapsed);
    // With kDotSize 4 and gap 3 the centres fall at 2, 9 and 16, inside the 18 px width of
    // sizeHint.
    const qreal centre = dot * (kDotSize + style_.gap) + kDotSize / 2.0;
    painter.drawEllipse(QPointF(centre, middle), radius, radius);
  }
}

}  // namespace velto
