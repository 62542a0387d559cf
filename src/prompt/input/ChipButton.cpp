/*
 * Builds the faces of the context row's chips and draws a chip button that paints its own icon,
 * caption and key hint and grows when hovered. `metrics()` measures the parts in the current
 * fonts. `chipSize` adds the padding, the spacing and the hint to those sizes, and the size hints
 * add `hoverMargins`, so the scaled chip still fits inside the widget. `chipRect` places the
 * unscaled chip inside that room, `shownCaption` elides the caption to whatever width is left, and
 * `paintEvent` draws everything scaled by `scale_`, which the hover animation moves between 1.0
 * and `kHoverScale`.
 */
#include "prompt/input/ChipButton.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "ui/IconRegistry.h"
#include "ui/KeyboardShortcutIndicator.h"
#include "ui/TextStyles.h"

namespace velto {

using namespace Qt::StringLiterals;
using ui::Palette;
using ui::PaletteColor;

namespace {

// Picks the singular text only for exactly one and fills in the count: 1 gives "1 Document", 3
// gives "3 Documents", and 0 takes the plural form.
QString countCaption(qsizetype count, const QString& one, const QString& many) {
  return (count == 1 ? one : many).arg(count);
}

// The caption's text style at medium weight, shared by `metrics()` and the ellipsis width in
// `minimumSizeHint`.
QFont captionFont() {
  QFont font = ui::font(ui::TextStyle::caption);
  font.setWeight(QFont::Medium);
  return font;
}

}  // namespace

QString ChipFace::screenshotCaption(const QUrl& file) {
  // Only the file name is used, with no directory: "shots/a.png" gives "a".
  return file.fileName().remove(u".png"_s, Qt::CaseSensitive);
}

ChipFace ChipFace::screenshot(const QUrl& file, bool isIncluded) {
  return {
      .icon = u"camera"_s,
      .caption = screenshotCaption(file),
      .hintKeys = {u"command"_s, u"S"_s},
      .hintColor = isIncluded ? PaletteColor::secondaryForeground : PaletteColor::mutedForeground,
      .background = isIncluded ? std::optional(PaletteColor::secondaryBackground) : std::nullopt,
      .border = isIncluded ? PaletteColor::secondaryBackground : PaletteColor::borderOutline,
      .clipped = true,
      .spacing = 6,
  };
}

ChipFace ChipFace::screenshotNotSaved() {
  // Every field not named keeps its default: no hint, a clear background, the outline border and
  // clipping on.
  return {.icon = u"camera"_s, .caption = ChipButton::tr("Screenshot not saved"), .spacing = 6};
}

ChipFace ChipFace::library(bool hasSelectedContexts, qsizetype selectedCount) {
  return {
      .icon = u"text.document"_s,
      .caption = hasSelectedContexts ? countCaption(selectedCount, ChipButton::tr("%1 Document"),
                                                    ChipButton::tr("%1 Documents"))
                                     : ChipButton::tr("Add Documents"),
      .hintKeys = hasSelectedContexts ? QStringList{} : QStringList{u"command"_s, u"D"_s},
      .clipped = !hasSelectedContexts,
  };
}

ChipFace ChipFace::voices(bool hasSelectedVoices, qsizetype selectedCount) {
  return {
      .icon = u"waveform"_s,
      .caption = hasSelectedVoices ? countCaption(selectedCount, ChipButton::tr("%1 Voice"),
                                                  ChipButton::tr("%1 Voices"))
                                   : ChipButton::tr("Add Voice"),
      .hintKeys = hasSelectedVoices ? QStringList{} : QStringList{u"command"_s, u"F"_s},
      .clipped = !hasSelectedVoices,
  };
}

// The sizes of a chip's parts in its current font.
struct ChipButton::Metrics {
  // Two separate fonts, so the caption and the key hint can differ in size.
  QFont caption;
  QFont hint;
  int iconSide = 0;
  int captionWidth = 0;  // the whole caption
  QList<ui::KeyCap> caps;
  int hintWidth = 0;  // 0 without a hint
  int hintIconSide = 0;
  int contentHeight = 0;
};

ChipButton::Metrics ChipButton::metrics() const {
  Metrics m;
  m.caption = captionFont();
  m.hint = ui::font(ui::TextStyle::caption2);
  const QFontMetrics caption(m.caption);
  const QFontMetrics hint(m.hint);
  // The icon stands as tall as a caption line, as the key hints' icons do.
  m.iconSide = QFontMetrics(ui::font(ui::TextStyle::caption)).height();
  // The caption's full width before any eliding; `shownCaption` compares the room it is given
  // against this.
  m.captionWidth = caption.horizontalAdvance(face_.caption);
  m.caps = ui::keyCaps(face_.hintKeys);
  m.hintIconSide = hint.height();
  for (const ui::KeyCap& cap : m.caps) {
    // Spacing goes only between caps, never before the first: caps 10 and 8 px wide give 10 +
    // kSpacing + 8.
    if (m.hintWidth > 0) m.hintWidth += ui::KeyboardShortcutIndicator::kSpacing;
    // A cap with an icon takes a square as tall as a hint line; a cap with text takes the text's
    // advance.
    m.hintWidth += cap.icon.isEmpty() ? hint.horizontalAdvance(cap.text) : m.hintIconSide;
  }
  // The hint's height counts only when there are caps, so a chip without a hint is no taller than
  // its icon and caption.
  m.contentHeight = std::max({m.iconSide, caption.height(), m.caps.isEmpty() ? 0 : hint.height()});
  return m;
}

ChipButton::ChipButton(ChipFace face, QWidget* parent)
    : QAbstractButton(parent), face_(std::move(face)), hover_(new QVariantAnimation(this)) {
  // The chip never takes keyboard focus, and `WA_Hover` makes Qt deliver the enter and leave
  // events that drive the hover animation.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAccessibleName(face_.caption);
  hover_->setDuration(kHoverMs);
  hover_->setEasingCurve(QEasingCurve::InOutQuad);
  // Each animation step stores the scale and repaints; the geometry stays the same because the
  // hover room is already inside the widget.
  connect(hover_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    scale_ = value.toReal();
    update();
  });
}

void ChipButton::setFace(ChipFace face) {
  // An equal face returns early, so writing back the same face costs no relayout or repaint.
  if (face == face_) return;
  face_ = std::move(face);
  setAccessibleName(face_.caption);
  // The size hint depends on the caption and the hint, so the layout must ask for it again.
  updateGeometry();
  update();
}

QSize ChipButton::chipSize(int captionWidth) const {
  const Metrics m = metrics();
  // With kPadding 6 and spacing 4, the width is 12 + icon + 4 + caption, plus 4 + hint width when
  // there is a hint; the height is 12 + the tallest part.
  int width = 2 * kPadding + m.iconSide + face_.spacing + captionWidth;
  if (m.hintWidth > 0) width += face_.spacing + m.hintWidth;
  return {width, 2 * kPadding + m.contentHeight};
}

QMargins ChipButton::hoverMargins(QSize chip) const {
  // Each side gets half of the growth, rounded up: a 120×30 chip at scale 1.05 gets margins of
  // ceil(3.0) = 3 and ceil(0.75) = 1, so its size hint is 126×32.
  const qreal grow = (kHoverScale - 1.0) / 2.0;
  const int horizontal = int(std::ceil(chip.width() * grow));
  const int vertical = int(std::ceil(chip.height() * grow));
  return {horizontal, vertical, horizontal, vertical};
}

QMargins ChipButton::hoverRoom() const {
  return hoverMargins(chipSize(metrics().captionWidth));
}

QSize ChipButton::sizeHint() const {
  const QSize chip = chipSize(metrics().captionWidth);
  return chip.grownBy(hoverMargins(chip));
}

QSize ChipButton::minimumSizeHint() const {
  // The caption may shrink to its ellipsis.
  const QSize chip = chipSize(QFontMetrics(captionFont()).horizontalAdvance(u"…"_s));
  return chip.grownBy(hoverMargins(chip));
}

QRect ChipButton::chipRect() const {
  const QSize natural = chipSize(metrics().captionWidth);
  const QMargins margins = hoverMargins(natural);
  // The chip is never wider than its natural size, and it narrows when the widget leaves less than
  // that between the two hover margins.
  const int width = std::min(natural.width(), this->width() - margins.left() - margins.right());
  QRect chip(QPoint(0, 0), QSize(width, natural.height()));
  // Centring first sets the vertical position; moving the left edge to the margin then pins the
  // chip just after the hover room.
  chip.moveCenter(rect().center());
  chip.moveLeft(margins.left());
  return chip;
}

QString ChipButton::shownCaption() const {
  const Metrics m = metrics();
  // `chipSize(0)` is everything except the caption, so `room` is the width left for the caption
  // text; a negative room is treated as zero when eliding.
  const int room = chipRect().width() - (chipSize(0).width());
  if (room >= m.captionWidth) return face_.caption;
  return QFontMetrics(m.caption).elidedText(face_.caption, Qt::ElideMiddle, std::max(0, room));
}

void ChipButton::paintEvent(QPaintEvent*) {
  const Metrics m = metrics();
  const QRectF chip = chipRect();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = chip.center();
  // Translating to the centre, scaling and translating back makes the chip grow about its own
  // centre rather than about the widget's corner.
  painter.translate(centre);
  painter.scale(scale_, scale_);
  painter.translate(-centre);

  QPainterPath outline;
  // Inset by half a pixel, the 1 px border falls on whole pixels inside the chip's rectangle.
  outline.addRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  if (face_.background) painter.fillPath(outline, Palette::color(*face_.background));
  // The clip is saved and restored, so it limits only the content and not the border drawn
  // afterwards.
  painter.save();
  if (face_.clipped) painter.setClipPath(outline);

  qreal x = chip.left() + kPadding;
  const qreal middle = chip.center().y();
  // Each part is drawn at the running x, which then advances past it; icons are vertically centred
  // on the chip's middle.
  const auto drawIcon = [&](const QString& name, int side, const QColor& colour) {
    const QRectF target(x, middle - side / 2.0, side, side);
    painter.drawPixmap(target.topLeft(), ui::IconRegistry::pixmap(name, QSize(side, side), colour,
                                                                  devicePixelRatioF()));
    x += side;
  };
  const auto drawText = [&](const QString& text, const QFont& font, const QColor& colour) {
    const QFontMetrics fm(font);
    painter.setFont(font);
    painter.setPen(colour);
    const int width = fm.horizontalAdvance(text);
    painter.drawText(QRectF(x, chip.top(), width + 1, chip.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    x += width;
  };

  // The drawing order and spacing follow the same steps as `metrics()` and `chipSize`, so the
  // drawn parts fill the measured width.
  drawIcon(face_.icon, m.iconSide, Palette::color(PaletteColor::iconForeground));
  x += face_.spacing;
  drawText(shownCaption(), m.caption, Palette::color(PaletteColor::secondaryForeground));
  if (!m.caps.isEmpty()) {
    x += face_.spacing;
    const QColor hint = Palette::color(face_.hintColor);
    bool first = true;
    for (const ui::KeyCap& cap : m.caps) {
      if (!first) x += ui::KeyboardShortcutIndicator::kSpacing;
      first = false;
      if (cap.icon.isEmpty()) {
        drawText(cap.text, m.hint, hint);
      } else {
        drawIcon(cap.icon, m.hintIconSide, hint);
      }
    }
  }
  painter.restore();
  // The border lies inside the outline's edge.
  painter.setPen(QPen(Palette::color(face_.border), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(outline);
}

void ChipButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  setHovered(true);
}

void ChipButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  setHovered(false);
}

// The animation starts from the current scale, so leaving halfway through the growth shrinks back
// smoothly from that point.
void ChipButton::setHovered(bool hovered) {
  if (hovered == isHovered_) return;
  isHovered_ = hovered;
  hover_->stop();
  hover_->setStartValue(scale_);
  hover_->setEndValue(hovered ? kHoverScale : 1.0);
  hover_->start();
}

}  // namespace velto
