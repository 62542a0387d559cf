/*
 * Draws each frame from the time since the spinner was last shown: a 16 ms timer only asks for
 * repaints, and each paint reads the clock and hands it to the static rotation, leadingSpoke or
 * dotScale function for its shape. Because the phase comes from the clock, a late or skipped frame
 * does not slow the motion. Showing restarts the clock and timer; hiding stops the timer.
 */
#include "ui/Spinner.h"

#include <QEasingCurve>
#include <QPainter>

#include "ui/Label.h"

namespace velto::ui {

namespace {

constexpr int kFrameMs = 16;

}  // namespace

std::function<QColor(const QWidget&)> paletteInk(PaletteColor color, qreal opacity) {
  // paletteSource is called once here; the function it returns is kept and called at each paint,
  // and the widget argument is ignored.
  return [source = paletteSource(color, opacity)](const QWidget&) { return source(); };
}

Spinner::Spinner(Style style, QWidget* parent) : QWidget(parent), style_(std::move(style)) {
  // Dots take their size from sizeHint; an arc or spokes get a fixed square when side is positive
  // and let clicks pass through.
  if (style_.shape == Shape::dots) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  } else {
    if (style_.side > 0) setFixedSize(style_.side, style_.side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  ticker_.setInterval(kFrameMs);
  connect(&ticker_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void Spinner::setColor(std::function<QColor(const QWidget&)> color) {
  style_.color = std::move(color);
  update();
}

QColor Spinner::color() const {
  if (style_.color) return style_.color(*this);
  return style_.shape == Shape::spokes ? QColor(Qt::white) : palette().color(QPalette::WindowText);
}

qreal Spinner::rotation(qint64 elapsedMs, qint64 turnMs) {
  // For example 2250 ms into a 1000 ms turn gives 250/1000 of 360, so 90 degrees.
  return 360.0 * qreal(elapsedMs % turnMs) / qreal(turnMs);
}

int Spinner::leadingSpoke(qint64 elapsedMs, qint64 turnMs) {
  // Parsed as (elapsed mod turn) times 12 over turn, in integers: 500 ms into a 960 ms turn gives
  // 6000/960, so spoke 6; the result runs from 0 to 11.
  return int(elapsedMs % turnMs * kSpokes / turnMs);
}

qreal Spinner::dotScale(const Style& style, int dot, qint64 elapsedMs) {
  const qint64 running = elapsedMs - qint64(dot) * style.delayStepMs;
  // Until its delay has passed a dot stays at resting size.
  if (running <= 0) return style.restingScale;
  // Out and back, without end: even half cycles swell, odd ones shrink.
  const qint64 halfCycle = running / kDotsHalfCycleMs;
  // Traced with the thinking dots: dot 1 at 1100 ms has run 900 ms, so it is in half cycle 1
  // (shrinking) and halfway through; progress 0.5 eases to 0.5, and the scale is 0.5 + 0.5 × 0.5 =
  // 0.75.
  const qreal within = qreal(running % kDotsHalfCycleMs) / kDotsHalfCycleMs;
  const qreal progress = halfCycle % 2 == 0 ? within : 1.0 - within;
  static const QEasingCurve easeInOut(QEasingCurve::InOutSine);
  return style.restingScale + (1.0 - style.restingScale) * easeInOut.valueForProgress(progress);
}

Spinner::Style Spinner::bannerArc() {
  constexpr int kSide = 10;
  // The radius plus half the stroke is 4.25 + 0.75 = 5, half the side, so the ring fits the 10 px
  // square.
  return {.side = kSide,
          .radius = (kSide - 1.5) / 2.0,
          .line = 1.5,
          .sweep = 0.7 * 360,
          .turn = std::chrono::milliseconds(1000),
          .color = paletteInk(PaletteColor::borderOutline)};
}

Spinner::Style Spinner::thinkingDots() {
  return {.shape = Shape::dots,
          .side = 4,
          .color = paletteInk(PaletteColor::secondaryForeground),
          .gap = 3,
          .restingScale = 0.5,
          .delayStepMs = 200};
}

Spinner::Style Spinner::editStatusDots() {
  return {.shape = Shape::dots,
          .side = 4,
          .color = paletteInk(PaletteColor::secondaryLabel),
          .gap = 2,
          .restingScale = 0.6,
          .delayStepMs = 100};
}

QSize Spinner::sizeHint() const {
  // Three dots and two gaps: 3 × 4 + 2 × 3 = 18 by 4 for the thinking dots.
  if (style_.shape == Shape::dots) return {3 * style_.side + 2 * style_.gap, style_.side};
  return QWidget::sizeHint();
}

void Spinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  clock_.start();
  ticker_.start();
}

void Spinner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  ticker_.stop();
}

void Spinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Before the first show the clock has not started, so a paint then draws the starting frame.
  const qint64 elapsed = clock_.isValid() ? clock_.elapsed() : 0;
  switch (style_.shape) {
    case Shape::arc:
      paintArc(painter, elapsed);
      break;
    case Shape::spokes:
      paintSpokes(painter, elapsed);
      break;
    case Shape::dots:
      paintDots(painter, elapsed);
      break;
  }
}

void Spinner::paintArc(QPainter& painter, qint64 elapsed) {
  painter.translate(width() / 2.0, height() / 2.0);
  painter.rotate(rotation(elapsed, style_.turn.count()));
  const QColor ink = color();
  const qreal r = style_.radius;
  const QRectF ring(-r, -r, 2 * r, 2 * r);
  if (style_.trackAlpha > 0) {
    QColor track = ink;
    track.setAlphaF(track.alphaF() * style_.trackAlpha);
    painter.setPen(QPen(track, style_.line));
    painter.drawEllipse(ring);
  }
  painter.setPen(QPen(ink, style_.line, Qt::SolidLine, Qt::RoundCap));
  // Qt counts angles anticlockwise in sixteenths of a degree: a negative span runs clockwise.
  painter.drawArc(ring, 0, -qRound(style_.sweep * 16));
}

void Spinner::paintSpokes(QPainter& painter, qint64 elapsed) {
  const qreal side = std::min(width(), height());
  painter.translate(width() / 2.0, height() / 2.0);
  const int leading = leadingSpoke(elapsed, style_.turn.count());
  QColor spoke = color();
  const qreal stroke = std::max(1.5, side / 9);
  for (int i = 0; i < kSpokes; ++i) {
    // The leading spoke is solid; those behind it fade.
    const int age = (leading - i + kSpokes) % kSpokes;
    spoke.setAlphaF(1.0 - 0.75 * age / (kSpokes - 1));
    painter.setPen(QPen(spoke, stroke, Qt::SolidLine, Qt::RoundCap));
    // Each spoke runs from 26 % of the side out to the edge less half the stroke, so its round cap
    // stays inside; the rotation then moves on 30 degrees.
    painter.drawLine(QPointF(0, -side * 0.26), QPointF(0, -side / 2 + stroke / 2));
    painter.rotate(360.0 / kSpokes);
  }
}

void Spinner::paintDots(QPainter& painter, qint64 elapsed) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(color());
  const qreal middle = height() / 2.0;
  const int dotSize = style_.side;
  for (int dot = 0; dot < 3; ++dot) {
    const qreal radius = dotSize / 2.0 * dotScale(style_, dot, elapsed);
    // With side 4 and gap 3 the centres fall at 2, 9 and 16, and the last dot ends at 18, the
    // hint's width.
    const qreal centre = dot * (dotSize + style_.gap) + dotSize / 2.0;
    painter.drawEllipse(QPointF(centre, middle), radius, radius);
  }
}

}  // namespace velto::ui
