/*
 * Implements a self-painted button in one of two modes fixed by the style: a row of label widgets
 * built by buildRow, or parts measured by metrics and drawn by paintParts. faceSize adds padding,
 * parts and spacing into a face, hoverMargins adds room for the hover scale, and faceRect,
 * shownCaption and shownCaptionFont fit face and caption to the current width. Two eased
 * animations write scale_ and shown_ directly and repaint, and paintDrawn applies them about the
 * face's centre. A busy drawn button leaves its parts out and shows a child spinner centred on the
 * widget.
 */
#include "ui/Button.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "ui/IconRegistry.h"
#include "ui/ImageAssets.h"
#include "ui/KeyboardShortcutIndicator.h"
#include "ui/Label.h"
#include "ui/Spinner.h"
#include "ui/TextStyles.h"

namespace velto::ui {

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kDisabledOpacity = 0.5;
constexpr qreal kFocusRingWidth = 2.0;
// A face that fills its widget sets a caption wider than it smaller, down to this size, keeping
// this far from its edges.
constexpr int kSmallestPixelSize = 9;
constexpr int kCaptionInset = 6;
// The spokes of a busy face: a 24 px indicator drawn at 0.8 of its size.
constexpr int kBusySide = 19;

// An eased animation of the button's, writing its value to `value` and repainting as it runs.
QVariantAnimation* easedAnimation(QWidget* button, int ms, qreal* value) {
  // Parented to the button, so it is deleted with it; the connection's context is the button too,
  // so `value` outlives every update.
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

// Both kinds dim when disabled; the primary one is filled, the other only stroked on a clear face.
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

Button::Style Button::Style::window(const QFont& font, qreal radius, Tint ink) {
  // With fillsWidget the face is the whole widget, and with the default hoverScale of 1 no hover
  // room is kept.
  return {.radius = radius,
          .ink = std::move(ink),
          .padding = {10, 4, 10, 4},
          // Reached by Tab only: a click presses it without moving the focus, so the ring shows
          // where the keyboard is.
          .focus = Qt::TabFocus,
          .captionFont = font,
          .veiled = true,
          .focusRing = true,
          .drawn = true,
          .fillsWidget = true};
}

Button::Button(Style style, Parts parts, QWidget* parent)
    : QAbstractButton(parent), style_(style), parts_(std::move(parts)) {
  setCursor(style_.cursor);
  setFocusPolicy(style_.focus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // A button that never grows gets no hover animation; setHovered then only tracks the flag and
  // the veil.
  if (style_.hoverScale != 1.0) {
    setAttribute(Qt::WA_Hover);
    hover_ = easedAnimation(this, kHoverMs, &scale_);
  }
  if (style_.presents) {
    presence_ = easedAnimation(this, kPresenceMs, &shown_);
    connect(presence_, &QVariantAnimation::finished, this, [this] {
      // Only the end of a fade-out hides the widget, so it stays visible while it goes.
      if (!presented_) hide();
    });
    // A presenting button starts hidden with shown_ at 0, waiting for setPresented.
    hide();
  }
  if (style_.drawn) {
    // Drawn, the caption is no text of the button's: it would make "&" a mnemonic.
    setAccessibleName(parts_.caption);
    // A drawn button has no layout: row_ stays null, which is why sizeHint and minimumSizeHint
    // check drawn first.
    return;
  }
  // The texts inside take the window's roles, so they draw in the colours they are given.
  setBackgroundRole(QPalette::Window);
  row_ = new QHBoxLayout(this);
  buildRow();
  // The hint's colour is resolved once in rebuildHint, so an appearance change rebuilds it.
  Palette::onChange(this, [this](Appearance) { rebuildHint(); });
}

void Button::setLook(Style style, Parts parts) {
  // The mode cannot change after construction: a drawn button has no row_ to build into.
  Q_ASSERT(style_.drawn == style.drawn);
  // An unchanged look returns early, sparing a rebuild of the labels and a relayout.
  if (style == style_ && parts == parts_) return;
  style_ = std::move(style);
  parts_ = std::move(parts);
  setCursor(style_.cursor);
  setFocusPolicy(style_.focus);
  if (style_.drawn) {
    setAccessibleName(parts_.caption);
  } else {
    buildRow();
  }
  // The size hint depends on the style and parts, so the surrounding layout is told to ask again.
  updateGeometry();
  update();
}

void Button::setCaption(const QString& caption) {
  // Copies the parts, so setLook's equality check skips an unchanged caption.
  Parts parts = parts_;
  parts.caption = caption;
  setLook(style_, std::move(parts));
}

// Lays the parts out as labels, replacing those there were.
void Button::buildRow() {
  // Deleting every item's widget also deletes the old hint, so hint_ is cleared next, before
  // rebuildHint would delete it a second time.
  while (QLayoutItem* item = row_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  hint_ = nullptr;
  // Keeps text() in step with the caption; in this mode the button itself paints only fill and
  // border.
  setText(parts_.caption);
  row_->setContentsMargins(style_.padding);
  row_->setSpacing(style_.spacing);
  const auto addSymbol = [&] {
    if (parts_.symbol.isEmpty()) return;
    row_->addWidget(
        new SymbolLabel(parts_.symbol, symbolSide(), style_.symbolInk.value_or(style_.ink), this));
  };
  // The symbol comes before the caption unless symbolLast puts it after; the hint is always added
  // last.
  if (!style_.symbolLast) addSymbol();
  if (!parts_.caption.isEmpty()) {
    // The ink is captured by value and resolved whenever the label asks for its colour.
    row_->addWidget(new Label(
        parts_.caption, captionFont(), [ink = style_.ink] { return ink.value(); }, this));
  }
  if (style_.symbolLast) addSymbol();
  rebuildHint();
}

void Button::rebuildHint() {
  if (!parts_.keys.isEmpty()) {
    // Deleting a widget takes it out of its layout, so the row holds one hint, at its end.
    delete hint_;
    hint_ = new KeyboardShortcutIndicator(parts_.keys, style_.hintInk.value_or(style_.ink).value(),
                                          this);
    row_->addWidget(hint_);
  }
  // findChildren is recursive, so every label, nested or new, passes mouse events on and the whole
  // face takes the click.
  for (QWidget* child : findChildren<QWidget*>()) {
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
}

QFont Button::captionFont() const {
  return style_.captionFont.value_or(ui::font(TextStyle::caption));
}

int Button::symbolSide() const {
  // 0 takes the caption font's pixel size: a 13 px caption gives 13 px symbols.
  return style_.symbolSide > 0 ? style_.symbolSide : QFontInfo(captionFont()).pixelSize();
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
  m.caption = captionFont();
  m.hint = ui::font(TextStyle::caption2);
  const QFontMetrics caption(m.caption);
  const QFontMetrics hint(m.hint);
  m.symbolSide = symbolSide();
  // Keys without a caption still open an empty caption slot, so faceSize and paintParts both put
  // one spacing for it before the hint.
  m.hasCaption = !parts_.caption.isEmpty() || !parts_.keys.isEmpty();
  m.captionWidth = caption.horizontalAdvance(parts_.caption);
  m.caps = keyCaps(parts_.keys);
  m.hintIconSide = hint.height();
  for (const KeyCap& cap : m.caps) {
    if (m.hintWidth > 0) m.hintWidth += KeyboardShortcutIndicator::kSpacing;
    // Caps are kSpacing apart; a text cap is as wide as its text, an icon cap square at the hint
    // font's height.
    m.hintWidth += cap.icon.isEmpty() ? hint.horizontalAdvance(cap.text) : m.hintIconSide;
  }
  // The content is as tall as its tallest present part; with no parts it is 0 and the face is
  // padding only.
  m.contentHeight =
      std::max({parts_.symbol.isEmpty() ? 0 : m.symbolSide,
                parts_.picture.isEmpty() ? 0 : style_.pictureSize.height(),
                m.hasCaption ? caption.height() : 0, m.caps.isEmpty() ? 0 : hint.height()});
  return m;
}

QSize Button::faceSize(int captionWidth) const {
  const Metrics m = metrics();
  const QMargins& padding = style_.padding;
  int width = padding.left() + padding.right();
  bool first = true;
  const auto add = [&](int partWidth) {
    // Spacing goes only between present parts: padding 10 + 10, a 16 px picture and a 60 px
    // caption at spacing 6 give 20 + 16 + 6 + 60 = 102.
    if (!first) width += style_.spacing;
    first = false;
    width += partWidth;
  };
  if (!parts_.symbol.isEmpty()) add(m.symbolSide);
  if (!parts_.picture.isEmpty()) add(style_.pictureSize.width());
  if (m.hasCaption) add(captionWidth);
  if (m.hintWidth > 0) add(m.hintWidth);
  return {width, padding.top() + padding.bottom() + m.contentHeight};
}

QMargins Button::hoverMargins(QSize face) const {
  // Half the extra scale on each side, rounded up: at 1.05 a 102 × 28 face gets ceil(2.55) = 3 and
  // ceil(0.7) = 1 px; at scale 1 none.
  const qreal grow = (style_.hoverScale - 1.0) / 2.0;
  const int horizontal = int(std::ceil(face.width() * grow));
  const int vertical = int(std::ceil(face.height() * grow));
  return {horizontal, vertical, horizontal, vertical};
}

QMargins Button::hoverRoom() const {
  // A laid-out button never scales, so it keeps no room.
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
  const QSize face = faceSize(QFontMetrics(captionFont()).horizontalAdvance(u"…"_s));
  return face.grownBy(hoverMargins(face));
}

QRect Button::faceRect() const {
  if (!style_.drawn || style_.fillsWidget) return rect();
  const QSize natural = faceSize(metrics().captionWidth);
  const QMargins margins = hoverMargins(natural);
  // Never wider than its natural size nor than the widget less the hover room; when narrower,
  // shownCaption elides the caption.
  const int width = std::min(natural.width(), this->width() - margins.left() - margins.right());
  QRect face(QPoint(0, 0), QSize(width, natural.height()));
  // Centred vertically, then pinned at the left hover margin, so any extra width stays on the
  // right.
  face.moveCenter(rect().center());
  face.moveLeft(margins.left());
  return face;
}

QString Button::shownCaption() const {
  if (!style_.drawn || style_.fillsWidget) return parts_.caption;
  const Metrics m = metrics();
  // faceSize(0) is everything but the caption, so room is what the caption may take: a 90 px face
  // with 42 px of the rest leaves 48.
  const int room = faceRect().width() - faceSize(0).width();
  if (room >= m.captionWidth) return parts_.caption;
  // Both ends of the caption stay; a negative room is clamped to 0.
  return QFontMetrics(m.caption).elidedText(parts_.caption, Qt::ElideMiddle, std::max(0, room));
}

QFont Button::shownCaptionFont() const {
  QFont font = captionFont();
  // Only a face that fills the widget shrinks its caption; other drawn faces elide instead.
  if (!style_.fillsWidget) return font;
  const int picture = parts_.picture.isEmpty() ? 0 : style_.pictureSize.width() + style_.spacing;
  const int room = width() - 2 * kCaptionInset - picture;
  int pixelSize = QFontInfo(font).pixelSize();
  // Steps down a pixel at a time until the caption fits or 9 px is reached: a 13 px caption that
  // first fits at 11 px ends at 11.
  while (QFontMetrics(font).horizontalAdvance(parts_.caption) > room &&
         pixelSize > kSmallestPixelSize) {
    font.setPixelSize(--pixelSize);
  }
  return font;
}

void Button::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (style_.drawn) {
    paintDrawn(painter);
    return;
  }
  // Laid-out buttons paint only the face; their labels draw over it as children.
  const QPainterPath outline = outlineOf(rect());
  paintFill(painter, outline);
  paintBorder(painter, rect(), outline);
}

QPainterPath Button::outlineOf(const QRectF& face) const {
  // A border lies inside the outline's edge.
  const qreal inset = style_.stroke ? style_.strokeWidth / 2 : 0;
  QPainterPath outline;
  outline.addRoundedRect(face.adjusted(inset, inset, -inset, -inset), style_.radius, style_.radius);
  return outline;
}

void Button::paintFill(QPainter& painter, const QPainterPath& outline) {
  if (style_.fill) painter.fillPath(outline, style_.fill->value());
  // The veil shows only while enabled and pressed or hovered, at 14% pressed and 6% hovered.
  if (style_.veiled && isEnabled() && (isDown() || isHovered_)) {
    QColor veil = Palette::current() == Appearance::dark ? QColor(Qt::white) : QColor(Qt::black);
    veil.setAlphaF(isDown() ? 0.14 : 0.06);
    painter.fillPath(outline, veil);
  }
}

void Button::paintBorder(QPainter& painter, const QRectF& face, const QPainterPath& outline) {
  if (style_.stroke) {
    painter.strokePath(outline, QPen(style_.stroke->value(), style_.strokeWidth));
  }
  if (style_.focusRing && hasFocus()) {
    // On a face of the accent colour the ring is drawn inside in white; elsewhere in the accent.
    const QColor fill = style_.fill ? style_.fill->value() : QColor(Qt::transparent);
    const QColor accent = Palette::color(PaletteColor::accentColor);
    // Only the RGB is compared, so any visible alpha of the fill still counts as the accent.
    const bool onAccent = fill.alpha() > 0 && fill.rgb() == accent.rgb();
    // A 2 px ring centred 1 px in covers the outer 2 px; on accent, centred 2.5 px in, it leaves a
    // 1.5 px gap inside the edge.
    const qreal inset = onAccent ? 2.5 : kFocusRingWidth / 2;
    QPainterPath ring;
    ring.addRoundedRect(face.adjusted(inset, inset, -inset, -inset), style_.radius - inset,
                        style_.radius - inset);
    painter.strokePath(ring, QPen(onAccent ? QColor(Qt::white) : accent, kFocusRingWidth));
  }
}

void Button::paintDrawn(QPainter& painter) {
  qreal scale = scale_;
  if (style_.presents) {
    // A presenting button's shown_ stands for both opacity and scale, replacing the hover scale;
    // at 0 nothing is drawn.
    if (shown_ <= 0.0) return;
    painter.setOpacity(shown_);
    scale = shown_;
  }
  const QRectF face = faceRect();
  const QPointF centre = face.center();
  // Scales about the face's centre: move there, scale, move back.
  painter.translate(centre);
  painter.scale(scale, scale);
  painter.translate(-centre);

  const QPainterPath outline = outlineOf(face);
  paintFill(painter, outline);
  // While busy the spinner child shows in the parts' place; fill and border still draw.
  if (!busy_) {
    // save and restore keep the clip from reaching the border drawn after it.
    painter.save();
    if (style_.clipped) painter.setClipPath(outline);
    paintParts(painter, face);
    painter.restore();
  }
  paintBorder(painter, face, outline);
}

void Button::paintParts(QPainter& painter, const QRectF& face) {
  const Metrics m = metrics();
  const QFont captionFont = shownCaptionFont();
  const QString caption = shownCaption();
  qreal x = face.left() + style_.padding.left();
  if (style_.fillsWidget) {
    const int captionWidth = QFontMetrics(captionFont).horizontalAdvance(caption);
    const QMargins& padding = style_.padding;
    // Centres the row: the face width for this caption less its padding is the parts' span; a
    // centre of 100 and a span of 80 start at 60.
    x = face.center().x() -
        (faceSize(captionWidth).width() - padding.left() - padding.right()) / 2.0;
  }
  const qreal middle = face.center().y();
  const auto drawIcon = [&](const QString& name, int side, const QColor& colour) {
    // Icons are centred on the face's middle height.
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
    // The box spans the face's height, so AlignVCenter centres the text on it.
    painter.drawText(QRectF(x, face.top(), width + 1, face.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    x += width;
  };
  const auto drawSymbol = [&] {
    drawIcon(parts_.symbol, m.symbolSide, style_.symbolInk.value_or(style_.ink).value());
  };

  bool first = true;
  // Spacing goes before every part but the first, as in faceSize.
  const auto space = [&] {
    if (!first) x += style_.spacing;
    first = false;
  };
  if (!parts_.symbol.isEmpty() && !style_.symbolLast) {
    space();
    drawSymbol();
  }
  if (!parts_.picture.isEmpty()) {
    space();
    const QSize size = style_.pictureSize;
    ImageAssets::paint(painter, parts_.picture,
                       QRectF(x, middle - size.height() / 2.0, size.width(), size.height()),
                       Palette::current());
    x += size.width();
  }
  if (m.hasCaption) {
    space();
    drawText(caption, captionFont, style_.ink.value());
  }
  if (!parts_.symbol.isEmpty() && style_.symbolLast) {
    space();
    drawSymbol();
  }
  if (!m.caps.isEmpty()) {
    space();
    const QColor hint = style_.hintInk.value_or(style_.ink).value();
    bool firstCap = true;
    for (const KeyCap& cap : m.caps) {
      // Caps are placed exactly as metrics measured them, kSpacing apart.
      if (!firstCap) x += KeyboardShortcutIndicator::kSpacing;
      firstCap = false;
      if (cap.icon.isEmpty()) {
        drawText(cap.text, m.hint, hint);
      } else {
        drawIcon(cap.icon, m.hintIconSide, hint);
      }
    }
  }
}

void Button::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  // Only an enabled-state change of a dimming style acts here.
  if (event->type() != QEvent::EnabledChange || !style_.dimsWhenDisabled) return;
  if (isEnabled()) {
    // Setting another effect deletes the one the widget had.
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
  // Repeated enters or leaves are ignored.
  if (hovered == isHovered_) return;
  isHovered_ = hovered;
  if (style_.veiled) update();
  if (!hover_) return;
  hover_->stop();
  // Starting from the current scale, a leave mid-grow shrinks back from where it is without a
  // jump.
  hover_->setStartValue(scale_);
  hover_->setEndValue(hovered ? style_.hoverScale : 1.0);
  hover_->start();
}

void Button::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Only focus-ring buttons take Enter, and an auto-repeated Enter is ignored, so holding it
  // clicks once.
  if (style_.focusRing && enter && !event->isAutoRepeat()) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void Button::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  placeSpinner();
}

void Button::setBusy(bool busy, std::optional<Tint> spinner) {
  Q_ASSERT(style_.drawn);
  busy_ = busy;
  // The spinner is made on first use and kept, hidden, afterwards.
  if (busy && !spinner_) {
    spinner_ = new Spinner(
        {.shape = Spinner::Shape::spokes, .side = kBusySide, .turn = Spinner::kSpokesTurn}, this);
  }
  if (spinner_) {
    const Tint tint = spinner.value_or(style_.ink);
    // The tint is captured and resolved each time the spinner asks for its colour.
    spinner_->setColor([tint](const QWidget&) { return tint.value(); });
    placeSpinner();
    spinner_->setVisible(busy);
  }
  update();
}

void Button::placeSpinner() {
  // Centres the 19 px spinner: in a 120 × 32 button at (50, 6).
  if (spinner_) spinner_->move((width() - kBusySide) / 2, (height() - kBusySide) / 2);
}

void Button::setPresented(bool presented) {
  // Does nothing for a button that doesn't present, or when it is already in that state.
  if (!presence_ || presented == presented_) return;
  presented_ = presented;
  // Clicks pass through from the moment it starts to go until it is presented again.
  setAttribute(Qt::WA_TransparentForMouseEvents, !presented);
  if (presented) show();
  presence_->stop();
  // Starting from the current value, a reversal mid-way carries on smoothly.
  presence_->setStartValue(shown_);
  presence_->setEndValue(presented ? 1.0 : 0.0);
  presence_->start();
}

}  // namespace velto::ui
