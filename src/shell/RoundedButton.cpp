/*
 * A button that paints its own rounded face. It draws, in order, the fill, a hover or press veil,
 * an optional border and a focus ring, then a picture and label centred together. While busy, a
 * ui::Spinner child replaces the picture and label. Colours come from ColorSource callbacks read
 * at paint time. The label font shrinks a pixel at a time until the text fits. Return and Enter
 * click the button.
 */
#include "shell/RoundedButton.h"

#include <QFontInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/ImageAssets.h"
#include "ui/Palette.h"
#include "ui/Spinner.h"

namespace velto::shell {

namespace {

constexpr qreal kFocusRingWidth = 2.0;
// The padding that sizeHint adds around the label and picture.
constexpr int kPaddingX = 10;
constexpr int kPaddingY = 4;
// The spinner is a 24 px indicator drawn at 0.8 of its size.
constexpr int kSpinnerSide = 19;
// A label wider than its face is set smaller, down to this size, rather than cut.
constexpr int kTextInset = 6;
constexpr int kSmallestPixelSize = 9;

// An empty source gives transparent, so an unset fill or border paints nothing visible.
QColor valueOf(const ColorSource& source) {
  return source ? source() : QColor(Qt::transparent);
}

}  // namespace

RoundedButton::RoundedButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  // Reached by Tab only: a click presses the button without moving the focus, so the ring
  // shows where the keyboard is.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  // WA_Hover makes hover enter and leave events arrive; event() turns them into repaints.
  setAttribute(Qt::WA_Hover);
}

void RoundedButton::setFill(ColorSource fill) {
  fill_ = std::move(fill);
  update();
}

void RoundedButton::setTextColor(ColorSource textColor) {
  textColor_ = std::move(textColor);
  update();
}

void RoundedButton::setBorder(ColorSource border, qreal width) {
  border_ = std::move(border);
  borderWidth_ = width;
  update();
}

void RoundedButton::setRadius(qreal radius) {
  radius_ = radius;
  update();
}

void RoundedButton::setPicture(const QString& imageName, QSize size, int spacing) {
  picture_ = imageName;
  pictureSize_ = size;
  pictureSpacing_ = spacing;
  // The picture changes sizeHint, so the layout is told to ask again.
  updateGeometry();
  update();
}

void RoundedButton::setBusy(bool busy, ColorSource spinnerColor) {
  busy_ = busy;
  // The spinner is created on the first busy call and kept; later calls reuse it.
  if (busy && !spinner_) {
    spinner_ = new ui::Spinner({.shape = ui::Spinner::Shape::spokes,
                                .side = kSpinnerSide,
                                .turn = ui::Spinner::kSpokesTurn},
                               this);
  }
  if (spinner_) {
    // An empty spinnerColor keeps whatever colour the spinner already has.
    if (spinnerColor) {
      spinner_->setColor([source = std::move(spinnerColor)](const QWidget&) { return source(); });
    }
    // Centres the spinner; a 100 × 28 button places it at (40, 4).
    spinner_->move((width() - kSpinnerSide) / 2, (height() - kSpinnerSide) / 2);
    spinner_->setVisible(busy);
  }
  update();
}

QColor RoundedButton::fillColor() const {
  return valueOf(fill_);
}

QColor RoundedButton::textColor() const {
  // Without a text colour the label uses the palette's primary label colour.
  return textColor_ ? textColor_() : ui::Palette::color(ui::PaletteColor::primaryLabel);
}

QColor RoundedButton::borderColor() const {
  return valueOf(border_);
}

QSize RoundedButton::sizeHint() const {
  const QFontMetrics metrics(font());
  int width = metrics.horizontalAdvance(text());
  int height = metrics.height();
  if (!picture_.isEmpty()) {
    width += pictureSize_.width() + pictureSpacing_;
    height = std::max(height, pictureSize_.height());
  }
  // For example, text 60 px wide and 16 px high with a 16 × 16 picture and spacing 4 gives (60 +
  // 20 + 20) × (16 + 8) = 100 × 24.
  return {width + 2 * kPaddingX, height + 2 * kPaddingY};
}

void RoundedButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF face = QRectF(rect());
  QPainterPath shape;
  shape.addRoundedRect(face, radius_, radius_);

  const QColor fill = fillColor();
  if (fill.alpha() > 0) painter.fillPath(shape, fill);
  // Pressed and hovered faces darken (or, in the dark appearance, lighten) a little.
  if (isEnabled() && (isDown() || underMouse())) {
    // In the dark appearance the veil is white, otherwise black; a pressed face gets 14% and a
    // hovered one 6%.
    const bool dark = ui::Palette::current() == Appearance::dark;
    QColor veil = dark ? QColor(Qt::white) : QColor(Qt::black);
    veil.setAlphaF(isDown() ? 0.14 : 0.06);
    painter.fillPath(shape, veil);
  }
  if (borderWidth_ > 0) {
    // Insetting by half the border width keeps the whole stroke inside the face, with the corner
    // radius reduced to match.
    const qreal inset = borderWidth_ / 2;
    QPainterPath outline;
    outline.addRoundedRect(face.adjusted(inset, inset, -inset, -inset), radius_ - inset,
                           radius_ - inset);
    painter.strokePath(outline, QPen(borderColor(), borderWidth_));
  }
  if (hasFocus()) {
    // On a face of the accent colour the ring is drawn inside in white; elsewhere in the accent.
    const QColor accent = ui::Palette::color(ui::PaletteColor::accentColor);
    // The fill counts as the accent when their RGB values match, ignoring alpha.
    const bool onAccent = fill.alpha() > 0 && fill.rgb() == accent.rgb();
    const qreal inset = onAccent ? 2.5 : kFocusRingWidth / 2;
    QPainterPath ring;
    ring.addRoundedRect(face.adjusted(inset, inset, -inset, -inset), radius_ - inset,
                        radius_ - inset);
    painter.strokePath(ring, QPen(onAccent ? QColor(Qt::white) : accent, kFocusRingWidth));
  }
  // While busy only the face, border and ring are drawn; the spinner child shows in place of the
  // content.
  if (busy_) return;

  const int pictureWidth = picture_.isEmpty() ? 0 : pictureSize_.width() + pictureSpacing_;
  QFont label = font();
  // The text may use the width less a 6 px inset on each side and the picture's width.
  const int available = width() - 2 * kTextInset - pictureWidth;
  int pixelSize = QFontInfo(label).pixelSize();
  // The loop stops at 9 px, so text that still does not fit at that size can overflow the face.
  while (QFontMetrics(label).horizontalAdvance(text()) > available &&
         pixelSize > kSmallestPixelSize) {
    label.setPixelSize(--pixelSize);
  }
  const int textWidth = QFontMetrics(label).horizontalAdvance(text());
  // The picture and text are centred as one block.
  qreal x = face.center().x() - (textWidth + pictureWidth) / 2.0;
  if (!picture_.isEmpty()) {
    const QRectF pictureRect(x, face.center().y() - pictureSize_.height() / 2.0,
                             pictureSize_.width(), pictureSize_.height());
    ui::ImageAssets::paint(painter, picture_, pictureRect, ui::Palette::current());
    x += pictureWidth;
  }
  painter.setFont(label);
  painter.setPen(textColor());
  painter.drawText(QRectF(x, face.top(), textWidth + 1, face.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text());
}

void RoundedButton::keyPressEvent(QKeyEvent* event) {
  // Auto‑repeats are ignored, so holding Return clicks only once; other keys go to
  // QAbstractButton.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void RoundedButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  // Keeps the spinner centred after a resize.
  if (spinner_) spinner_->move((width() - kSpinnerSide) / 2, (height() - kSpinnerSide) / 2);
}

bool RoundedButton::event(QEvent* event) {
  // Hover changes alter the veil, so they trigger a repaint.
  if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) update();
  return QAbstractButton::event(event);
}

}  // namespace velto::shell
