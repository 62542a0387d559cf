#include "ui/Button.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "ui/IconRegistry.h"
#include "ui/KeyboardShortcutIndicator.h"
#include "ui/Label.h"
#include "ui/TextStyles.h"

namespace velto::ui {

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kDisabledOpacity = 0.5;

// An eased animation of the button's, writing its value to `value` and repainting as it runs.
QVariantAnimation* easedAnimation(QWidget* button, int ms, qreal* value) {
  auto* animation = new QVariantAnimation(button);
  animation->setDuration(ms);
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  QObject::connect(animation, &QVariantAnimation::valueChanged, button,
                   [button, value](const QVariant& now) {
                     *value = now.toReal();
                     button->update();
                   });
  return animation;
}

}  // namespace

Button::Style Button::Style::banner(bool primary) {
  if (primary) {
    return {.fill = PaletteColor::primaryBackground,
            .ink = PaletteColor::primaryForeground,
            .dimsWhenDisabled = true};
  }
  return {.stroke = PaletteColor::borderOutline, .dimsWhenDisabled = true};
}

Button::Style Button::Style::outlined() {
  return {.stroke = PaletteColor::borderOutline,
          .padding = {6, 4, 6, 4},
          .spacing = 4,
          .focus = Qt::StrongFocus};
}

Button::Button(Style style, Parts parts, QWidget* parent)
    : QAbstractButton(parent), style_(style), parts_(std::move(parts)) {
  setCursor(style_.cursor);
  setFocusPolicy(style_.focus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (style_.hoverScale != 1.0) {
    setAttribute(Qt::WA_Hover);
    hover_ = easedAnimation(this, kHoverMs, &scale_);
  }
  if (style_.presents) {
    presence_ = easedAnimation(this, kPresenceMs, &shown_);
    connect(presence_, &QVariantAnimation::finished, this, [this] {
      if (!presented_) hide();
    });
    hide();
  }
  if (style_.drawn) {
    // Drawn, the caption is no text of the button's: it would make "&" a mnemonic.
    setAccessibleName(parts_.caption);
    return;
  }
  setText(parts_.caption);
  // The texts inside take the window's roles, so they draw in the colours they are given.
  setBackgroundRole(QPalette::Window);
  const QFont caption = ui::font(TextStyle::caption);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(style_.padding);
  row_->setSpacing(style_.spacing);
  if (!parts_.symbol.isEmpty()) {
    const int side = style_.symbolSide > 0 ? style_.symbolSide : QFontInfo(caption).pixelSize();
    row_->addWidget(
        new SymbolLabel(parts_.symbol, side, style_.symbolInk.value_or(style_.ink), this));
  }
  if (!parts_.caption.isEmpty()) {
    row_->addWidget(new Label(parts_.caption, caption, style_.ink, this));
  }
  rebuildHint();
  if (!parts_.keys.isEmpty()) Palette::onChange(this, [this](Appearance) { rebuildHint(); });
}

void Button::setLook(Style style, Parts parts) {
  Q_ASSERT(style_.drawn && style.drawn);
  if (style == style_ && parts == parts_) return;
  style_ = style;
  parts_ = std::move(parts);
  setAccessibleName(parts_.caption);
  updateGeometry();
  update();
}

void Button::rebuildHint() {
  if (!parts_.keys.isEmpty()) {
    delete hint_;
    hint_ = new KeyboardShortcutIndicator(
        parts_.keys, Palette::color(style_.hintInk.value_or(style_.ink)), this);
    row_->addWidget(hint_);
  }
  for (QWidget* child : findChildren<QWidget*>()) {
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
}

// The sizes of the drawn parts in their fonts.
struct Button::Metrics {
  QFont caption;
  QFont hint;
  int symbolSide = 0;
  bool hasCaption = false;  // a caption, or keys after its place
  int captionWidth = 0;     // the whole caption
  QList<KeyCap> caps;
  int hintWidth = 0;  // 0 without keys
  int hintIconSide = 0;
  int contentHeight = 0;
};

Button::Metrics Button::metrics() const {
  Metrics m;
  m.caption = ui::font(TextStyle::caption);
  if (style_.captionWeight) m.caption.setWeight(*style_.captionWeight);
  m.hint = ui::font(TextStyle::caption2);
  const QFontMetrics caption(m.caption);
  const QFontMetrics hint(m.hint);
  m.symbolSide = style_.symbolSide > 0 ? style_.symbolSide : QFontInfo(m.caption).pixelSize();
  m.hasCaption = !parts_.caption.isEmpty() || !parts_.keys.isEmpty();
  m.captionWidth = caption.horizontalAdvance(parts_.caption);
  m.caps = keyCaps(parts_.keys);
  m.hintIconSide = hint.height();
  for (const KeyCap& cap : m.caps) {
    if (m.hintWidth > 0) m.hintWidth += KeyboardShortcutIndicator::kSpacing;
    m.hintWidth += cap.icon.isEmpty() ? hint.horizontalAdvance(cap.text) : m.hintIconSide;
  }
  m.contentHeight =
      std::max({parts_.symbol.isEmpty() ? 0 : m.symbolSide, m.hasCaption ? caption.height() : 0,
                m.caps.isEmpty() ? 0 : hint.height()});
  return m;
}

QSize Button::faceSize(int captionWidth) const {
  const Metrics m = metrics();
  const QMargins& padding = style_.padding;
  int width = padding.left() + padding.right();
  if (!parts_.symbol.isEmpty()) width += m.symbolSide;
  if (m.hasCaption) width += (parts_.symbol.isEmpty() ? 0 : style_.spacing) + captionWidth;
  if (m.hintWidth > 0) width += style_.spacing + m.hintWidth;
  return {width, padding.top() + padding.bottom() + m.contentHeight};
}

QMargins Button::hoverMargins(QSize face) const {
  const qreal grow = (style_.hoverScale - 1.0) / 2.0;
  const int horizontal = int(std::ceil(face.width() * grow));
  const int vertical = int(std::ceil(face.height() * grow));
  return {horizontal, vertical, horizontal, vertical};
}

QMargins Button::hoverRoom() const {
  if (!style_.drawn) return {};
  return hoverMargins(faceSize(metrics().captionWidth));
}

QSize Button::sizeHint() const {
  if (!style_.drawn) return row_->sizeHint();
  const QSize face = faceSize(metrics().captionWidth);
  return face.grownBy(hoverMargins(face));
}

QSize Button::minimumSizeHint() const {
  if (!style_.drawn) return QAbstractButton::minimumSizeHint();
  // The caption may shrink to its ellipsis.
  QFont caption = ui::font(TextStyle::caption);
  if (style_.captionWeight) caption.setWeight(*style_.captionWeight);
  const QSize face = faceSize(QFontMetrics(caption).horizontalAdvance(u"…"_s));
  return face.grownBy(hoverMargins(face));
}

QRect Button::faceRect() const {
  if (!style_.drawn) return rect();
  const QSize natural = faceSize(metrics().captionWidth);
  const QMargins margins = hoverMargins(natural);
  const int width = std::min(natural.width(), this->width() - margins.left() - margins.right());
  QRect face(QPoint(0, 0), QSize(width, natural.height()));
  face.moveCenter(rect().center());
  face.moveLeft(margins.left());
  return face;
}

QString Button::shownCaption() const {
  if (!style_.drawn) return parts_.caption;
  const Metrics m = metrics();
  const int room = faceRect().width() - faceSize(0).width();
  if (room >= m.captionWidth) return parts_.caption;
  return QFontMetrics(m.caption).elidedText(parts_.caption, Qt::ElideMiddle, std::max(0, room));
}

void Button::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (style_.drawn) {
    paintDrawn(painter);
    return;
  }
  const qreal inset = style_.stroke ? style_.strokeWidth / 2 : 0;
  QPainterPath face;
  face.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), style_.radius,
                      style_.radius);
  if (style_.fill) painter.fillPath(face, Palette::color(*style_.fill));
  if (style_.stroke) {
    painter.strokePath(face, QPen(Palette::color(*style_.stroke), style_.strokeWidth));
  }
}

void Button::paintDrawn(QPainter& painter) {
  qreal scale = scale_;
  if (style_.presents) {
    if (shown_ <= 0.0) return;
    painter.setOpacity(shown_);
    scale = shown_;
  }
  const Metrics m = metrics();
  const QRectF face = faceRect();
  const QPointF centre = face.center();
  painter.translate(centre);
  painter.scale(scale, scale);
  painter.translate(-centre);

  const qreal inset = style_.stroke ? style_.strokeWidth / 2 : 0;
  QPainterPath outline;
  outline.addRoundedRect(face.adjusted(inset, inset, -inset, -inset), style_.radius, style_.radius);
  if (style_.fill) painter.fillPath(outline, Palette::color(*style_.fill));
  painter.save();
  if (style_.clipped) painter.setClipPath(outline);

  qreal x = face.left() + style_.padding.left();
  const qreal middle = face.center().y();
  const auto drawIcon = [&](const QString& name, int side, const QColor& colour) {
    const QRectF target(x, middle - side / 2.0, side, side);
    painter.drawPixmap(target.topLeft(),
                       IconRegistry::pixmap(name, QSize(side, side), colour, devicePixelRatioF()));
    x += side;
  };
  const auto drawText = [&](const QString& text, const QFont& font, const QColor& colour) {
    const QFontMetrics fm(font);
    painter.setFont(font);
    painter.setPen(colour);
    const int width = fm.horizontalAdvance(text);
    painter.drawText(QRectF(x, face.top(), width + 1, face.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    x += width;
  };

  if (!parts_.symbol.isEmpty()) {
    drawIcon(parts_.symbol, m.symbolSide, Palette::color(style_.symbolInk.value_or(style_.ink)));
  }
  if (m.hasCaption) {
    if (!parts_.symbol.isEmpty()) x += style_.spacing;
    drawText(shownCaption(), m.caption, Palette::color(style_.ink));
  }
  if (!m.caps.isEmpty()) {
    x += style_.spacing;
    const QColor hint = Palette::color(style_.hintInk.value_or(style_.ink));
    bool first = true;
    for (const KeyCap& cap : m.caps) {
      if (!first) x += KeyboardShortcutIndicator::kSpacing;
      first = false;
      if (cap.icon.isEmpty()) {
        drawText(cap.text, m.hint, hint);
      } else {
        drawIcon(cap.icon, m.hintIconSide, hint);
      }
    }
  }
  painter.restore();
  if (style_.stroke) {
    // The border lies inside the outline's edge.
    painter.setPen(QPen(Palette::color(*style_.stroke), style_.strokeWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
  }
}

void Button::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() != QEvent::EnabledChange || !style_.dimsWhenDisabled) return;
  if (isEnabled()) {
    setGraphicsEffect(nullptr);
  } else {
    auto* dimmed = new QGraphicsOpacityEffect(this);
    dimmed->setOpacity(kDisabledOpacity);
    setGraphicsEffect(dimmed);
  }
}

void Button::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  setHovered(true);
}

void Button::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  setHovered(false);
}

void Button::setHovered(bool hovered) {
  if (hovered == isHovered_) return;
  isHovered_ = hovered;
  if (!hover_) return;
  hover_->stop();
  hover_->setStartValue(scale_);
  hover_->setEndValue(hovered ? style_.hoverScale : 1.0);
  hover_->start();
}

void Button::setPresented(bool presented) {
  if (!presence_ || presented == presented_) return;
  presented_ = presented;
  setAttribute(Qt::WA_TransparentForMouseEvents, !presented);
  if (presented) show();
  presence_->stop();
  presence_->setStartValue(shown_);
  presence_->setEndValue(presented ? 1.0 : 0.0);
  presence_->start();
}

}  // namespace velto::ui
