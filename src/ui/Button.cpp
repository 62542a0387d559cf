#include "ui/Button.h"

#include <QEvent>
#include <QFontInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "ui/KeyboardShortcutIndicator.h"
#include "ui/Label.h"
#include "ui/TextStyles.h"

namespace velto::ui {

namespace {

constexpr qreal kDisabledOpacity = 0.5;

}  // namespace

Button::Style Button::Style::banner(bool primary) {
  if (primary) {
    return {.fill = PaletteColor::primaryBackground, .ink = PaletteColor::primaryForeground,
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
  setText(parts_.caption);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(style_.focus);
  // The texts inside take the window's roles, so they draw in the colours they are given.
  setBackgroundRole(QPalette::Window);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  const QFont caption = ui::font(TextStyle::caption);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(style_.padding);
  row_->setSpacing(style_.spacing);
  if (!parts_.symbol.isEmpty()) {
    row_->addWidget(new SymbolLabel(parts_.symbol, QFontInfo(caption).pixelSize(), style_.ink, this));
  }
  if (!parts_.caption.isEmpty()) {
    row_->addWidget(new Label(parts_.caption, caption, style_.ink, this));
  }
  rebuildHint();
  if (!parts_.keys.isEmpty()) Palette::onChange(this, [this](Appearance) { rebuildHint(); });
}

QSize Button::sizeHint() const {
  return row_->sizeHint();
}

void Button::rebuildHint() {
  if (!parts_.keys.isEmpty()) {
    delete hint_;
    hint_ = new KeyboardShortcutIndicator(parts_.keys, Palette::color(style_.ink), this);
    row_->addWidget(hint_);
  }
  for (QWidget* child : findChildren<QWidget*>()) {
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
}

void Button::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal inset = style_.stroke ? style_.strokeWidth / 2 : 0;
  QPainterPath face;
  face.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), style_.radius,
                      style_.radius);
  if (style_.fill) painter.fillPath(face, Palette::color(*style_.fill));
  if (style_.stroke) {
    painter.strokePath(face, QPen(Palette::color(*style_.stroke), style_.strokeWidth));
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

}  // namespace velto::ui
