/*
 * Builds one permission card: a status‑coloured icon, a title and wrapping description, a
 * right‑hand badge with the grant and settings buttons, and a detail row that spans the card
 * underneath and starts hidden. The constructor lays the widgets out once and ends by calling
 * setStatus. setStatus sets the badge's symbol and text and shows or hides the buttons. The
 * border, main icon and badge read their colour from statusColor through callbacks, so they follow
 * status_ and the palette on every repaint. setDetail fills, shows or hides the detail row without
 * touching the status.
 */
#include "shell/PermissionRowView.h"

#include <QFontInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "shell/IconView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TextStyles.h"

namespace velto::shell {

using ui::PaletteColor;

namespace {

// Pixel metrics; kTrailingSpacing also separates the top row from the detail row, and the two
// small buttons from each other.
constexpr int kPadding = 16;
constexpr int kSpacing = 16;
constexpr int kTextSpacing = 4;
constexpr int kTrailingSpacing = 8;
constexpr int kBadgeSpacing = 6;
constexpr int kCardRadius = 12;
constexpr qreal kBorderOpacity = 0.3;
constexpr int kIconFrame = 32;
constexpr int kSmallButtonHeight = 24;
constexpr int kSmallButtonRadius = 6;

// The pixel size the font actually resolves to, so icons can be sized relative to a text style.
int pixelSize(const QFont& font) {
  return QFontInfo(font).pixelSize();
}

// The small bordered buttons of the card; prominent ones are filled with the accent colour.
ui::Button* smallButton(const QString& text, bool prominent, const QString& objectName) {
  // Prominent buttons get white text on the accent fill; the others get primary‑label text on the
  // secondary background with an outline stroke.
  ui::Button::Style style = ui::Button::Style::window(
      ui::font(ui::TextStyle::subheadline), kSmallButtonRadius,
      prominent ? ui::Tint::fixed(Qt::white) : ui::Tint(PaletteColor::primaryLabel));
  if (prominent) {
    style.fill = PaletteColor::accentColor;
  } else {
    style.fill = PaletteColor::secondaryBackground;
    style.stroke = PaletteColor::borderOutline;
  }
  auto* button = new ui::Button(style, {.caption = text});
  button->setObjectName(objectName);
  // The width follows the caption's size hint and the height is pinned at 24 px, so every small
  // button has the same height.
  button->setFixedSize(button->sizeHint().width(), kSmallButtonHeight);
  return button;
}

}  // namespace

PermissionRowView::PermissionRowView(const QString& title, const QString& description,
                                     const QString& icon, PermissionStatus status,
                                     Action onRequestPermission, Action onOpenSettings,
                                     QWidget* parent)
    : Surface(paletteSource(PaletteColor::controlBackground), parent), status_(status) {
  setRadius(kCardRadius);
  // The border is a callback evaluated at paint time, so it turns green or orange with status_
  // without being set again, at 30% opacity.
  setBorder([this] {
    QColor border = statusColor();
    border.setAlphaF(kBorderOpacity);
    return border;
  });
  // Shared by the icon, the badge icon and the badge text, so all three follow the status colour
  // together.
  const ColorSource statusInk = [this] { return statusColor(); };

  auto* card = new QVBoxLayout(this);
  card->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  card->setSpacing(kTrailingSpacing);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kSpacing);
  card->addLayout(row);

  // The symbol is 6 px larger than a title2 glyph, inside a fixed 32 px frame.
  icon_ = new IconView(icon, pixelSize(ui::font(ui::TextStyle::title2)) + 6, statusInk);
  icon_->setObjectName(QStringLiteral("icon"));
  icon_->setFixedSize(kIconFrame, kIconFrame);
  row->addWidget(icon_);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(kTextSpacing);
  auto* titleLabel = new ui::Label(title, ui::font(ui::TextStyle::headline),
                                   paletteSource(PaletteColor::primaryLabel));
  titleLabel->setObjectName(QStringLiteral("title"));
  texts->addWidget(titleLabel);
  description_ = new ui::Label(description, ui::font(ui::TextStyle::body),
                               paletteSource(PaletteColor::secondaryLabel));
  description_->setObjectName(QStringLiteral("description"));
  // Height‑for‑width lets the layout give the wrapped description as many lines as the width
  // needs; the detail text reuses this policy.
  QSizePolicy wrapping(QSizePolicy::Expanding, QSizePolicy::Minimum);
  wrapping.setHeightForWidth(true);
  description_->setSizePolicy(wrapping);
  description_->setWordWrap(true);
  texts->addWidget(description_);
  // Stretch 1 gives the texts all spare width, pushing the badge and buttons to the right edge.
  row->addLayout(texts, 1);

  auto* trailing = new QVBoxLayout;
  trailing->setSpacing(kTrailingSpacing);
  auto* badge = new QHBoxLayout;
  badge->setSpacing(kBadgeSpacing);
  const QFont caption = ui::font(ui::TextStyle::caption);
  // The badge icon starts with no symbol; setStatus names it. Its glyph is 2 px larger than the
  // caption font.
  badgeIcon_ = new IconView({}, pixelSize(caption) + 2, statusInk);
  badgeIcon_->setObjectName(QStringLiteral("badgeIcon"));
  badge->addWidget(badgeIcon_);
  QFont badgeFont = caption;
  badgeFont.setWeight(QFont::Medium);
  badgeText_ = new ui::Label({}, badgeFont, statusInk);
  badgeText_->setObjectName(QStringLiteral("badgeText"));
  badge->addWidget(badgeText_);
  trailing->addLayout(badge);
  trailing->setAlignment(badge, Qt::AlignRight);

  // One container holds both buttons, so setStatus can hide them together once the permission is
  // granted.
  buttons_ = new QWidget;
  auto* buttonRow = new QHBoxLayout(buttons_);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->setSpacing(kTrailingSpacing);
  grant_ = smallButton(tr("Grant Permission"), true, QStringLiteral("grantButton"));
  // The callback is moved into the lambda; an empty std::function is skipped on click rather than
  // called.
  connect(grant_, &ui::Button::clicked, this, [action = std::move(onRequestPermission)] {
    if (action) action();
  });
  buttonRow->addWidget(grant_);
  openSettings_ = smallButton(tr("Open Settings"), false, QStringLiteral("openSettingsButton"));
  connect(openSettings_, &ui::Button::clicked, this, [action = std::move(onOpenSettings)] {
    if (action) action();
  });
  buttonRow->addWidget(openSettings_);
  trailing->addWidget(buttons_, 0, Qt::AlignRight);
  row->addLayout(trailing);

  // The detail spans the card under the texts, so that it wraps less than the description.
  detail_ = new QWidget;
  detail_->setObjectName(QStringLiteral("detail"));
  auto* detail = new QVBoxLayout(detail_);
  // A left margin of 32 + 16 = 48 px lines the detail up with the texts column, past the icon.
  detail->setContentsMargins(kIconFrame + kSpacing, 0, 0, 0);
  detail->setSpacing(kTrailingSpacing);
  detailText_ = new ui::Label({}, ui::font(ui::TextStyle::caption),
                              paletteSource(PaletteColor::secondaryLabel));
  detailText_->setObjectName(QStringLiteral("detailText"));
  detailText_->setSizePolicy(wrapping);
  detailText_->setWordWrap(true);
  detail->addWidget(detailText_);
  // The caption starts empty; setDetail gives it one and resizes the button.
  detailButton_ = smallButton({}, false, QStringLiteral("detailButton"));
  // detailAction_ is read at click time, so setDetail can replace the action without reconnecting.
  connect(detailButton_, &ui::Button::clicked, this, [this] {
    if (detailAction_) detailAction_();
  });
  detail->addWidget(detailButton_, 0, Qt::AlignLeft);
  card->addWidget(detail_);
  detail_->hide();

  // status_ is already set in the initialiser; this call applies it to the badge and buttons.
  setStatus(status);
}

void PermissionRowView::setDetail(const QString& text, const QString& actionTitle, Action action) {
  detailText_->setText(text);
  detailAction_ = std::move(action);
  // The button is resized only when its caption changes, so a repeated setDetail with the same
  // title leaves its size alone.
  if (detailButton_->parts().caption != actionTitle) {
    detailButton_->setCaption(actionTitle);
    detailButton_->setFixedSize(detailButton_->sizeHint().width(), kSmallButtonHeight);
  }
  // The button's visibility is set apart from the row's, so an empty text hides the row even when
  // a title was given.
  detailButton_->setVisible(!actionTitle.isEmpty());
  detail_->setVisible(!text.isEmpty());
}

QColor PermissionRowView::statusColor() const {
  // Any status other than granted, including unknown ones, gives orange.
  return ui::Palette::color(isGranted() ? PaletteColor::systemGreen : PaletteColor::systemOrange);
}

void PermissionRowView::setStatus(PermissionStatus status) {
  status_ = status;
  badgeIcon_->setName(isGranted() ? QStringLiteral("checkmark.circle.fill")
                                  : QStringLiteral("exclamationmark.circle.fill"));
  badgeText_->setText(isGranted() ? tr("Granted") : tr("Required"));
  badgeText_->setColor([this] { return statusColor(); });
  buttons_->setVisible(!isGranted());
  // Repaints the card, whose border colour comes from statusColor.
  update();
}

}  // namespace velto::shell
