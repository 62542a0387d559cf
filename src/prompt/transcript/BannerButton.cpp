#include "prompt/transcript/BannerButton.h"

#include <QEvent>
#include <QFontInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>

#include "prompt/transcript/TranscriptStyle.h"
#include "ui/KeyboardShortcutIndicator.h"
#include "ui/TextStyles.h"

namespace velto {

namespace {

constexpr qreal kDisabledOpacity = 0.5;

}  // namespace

BannerButton::BannerButton(const QString& iconName, const QString& label, const QStringList& keys,
                           bool primary, QWidget* parent)
    : QAbstractButton(parent), iconName_(iconName), keys_(keys), primary_(primary) {
  setText(label);
  setCursor(Qt::PointingHandCursor);
  // A click acts and leaves the keys where they were (the prompt editor's, as a rule): the
  // button draws no focus ring, and typing must not go to it.
  setFocusPolicy(Qt::NoFocus);
  // The texts inside take the window's roles, so they draw in the colours they are given and not
  // in the button text colour a button's background role would hand them.
  setBackgroundRole(QPalette::Window);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // On the filled primary background the ink is the palette's foreground for it.
  const ui::PaletteColor ink =
      primary ? ui::PaletteColor::primaryForeground : ui::PaletteColor::secondaryForeground;
  const QFont caption = ui::font(ui::TextStyle::caption);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 5, 6, 5);
  row->setSpacing(6);
  icon_ = new SymbolLabel(iconName, QFontInfo(caption).pixelSize(), ink, this);
  label_ = new PaletteLabel(label, caption, ink, this);
  row->addWidget(icon_);
  row->addWidget(label_);
  rebuildHint();
  ui::Palette::onChange(this, [this](Appearance) { rebuildHint(); });
}

QSize BannerButton::sizeHint() const {
  return layout()->sizeHint();
}

void BannerButton::rebuildHint() {
  delete hint_;
  const ui::PaletteColor ink =
      primary_ ? ui::PaletteColor::primaryForeground : ui::PaletteColor::secondaryForeground;
  hint_ = new ui::KeyboardShortcutIndicator(keys_, ui::Palette::color(ink), this);
  layout()->addWidget(hint_);
  for (QWidget* child : findChildren<QWidget*>()) {
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
}

void BannerButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (primary_) {
    RoundedFrame::paint(painter, rect(),
                        {.radius = 4, .fill = ui::PaletteColor::primaryBackground});
  } else {
    RoundedFrame::paint(painter, rect(), {.radius = 4, .stroke = ui::PaletteColor::borderOutline});
  }
}

void BannerButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() != QEvent::EnabledChange) return;
  if (isEnabled()) {
    setGraphicsEffect(nullptr);
  } else {
    auto* dimmed = new QGraphicsOpacityEffect(this);
    dimmed->setOpacity(kDisabledOpacity);
    setGraphicsEffect(dimmed);
  }
}

}  // namespace velto
