/*
 * Draws a twelve‑spoke spinner whose timer advances the bright spoke every 80 ms, running only
 * between show and hide.
 */
#include "shell/ProgressSpinner.h"

#include <QPainter>

namespace velto::shell {

namespace {

constexpr int kSpokes = 12;
constexpr int kStepMs = 80;

}  // namespace

ProgressSpinner::ProgressSpinner(QWidget* parent) : QWidget(parent) {
  // Mouse events pass through to whatever lies beneath the spinner.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_.setInterval(kStepMs);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // The step wraps within 0–11, one spoke per tick.
    step_ = (step_ + 1) % kSpokes;
    update();
  });
}

void ProgressSpinner::setColor(ColorSource color) {
  color_ = std::move(color);
  update();
}

QColor ProgressSpinner::color() const {
  // With no colour source the spokes are white.
  return color_ ? color_() : QColor(Qt::white);
}

void ProgressSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal side = std::min(width(), height());
  painter.translate(width() / 2.0, height() / 2.0);
  QColor spoke = color();
  // The stroke is a ninth of the shorter side, but never thinner than 1.5 px.
  const qreal stroke = std::max(1.5, side / 9);
  for (int i = 0; i < kSpokes; ++i) {
    // The spoke at the current step is solid; those behind it fade.
    const int age = (step_ - i + kSpokes) % kSpokes;
    spoke.setAlphaF(1.0 - 0.75 * age / (kSpokes - 1));
    painter.setPen(QPen(spoke, stroke, Qt::SolidLine, Qt::RoundCap));
    // Each spoke runs from 26% of the side out to the edge minus half the stroke, so the round cap
    // stays inside the widget.
    painter.drawLine(QPointF(0, -side * 0.26), QPointF(0, -side / 2 + stroke / 2));
    painter.rotate(360.0 / kSpokes);
  }
}

void ProgressSpinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  timer_.start();
}

void ProgressSpinner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  timer_.stop();
}

}  // namespace velto::shell
