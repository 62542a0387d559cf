/*
 * Builds one permission as two lines: the title, followed by either a Granted badge or an Allow
 * button, and the subtitle, followed by a group with Open Settings above a Required badge.
 * setPermissionStatus() chooses between them: granted shows the badge and hides both Allow and the
 * group, while any other status does the opposite. The two actions are callbacks moved into the
 * button handlers, and an empty one makes its button do nothing.
 */
#include "shell/PermissionRow.h"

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

constexpr int kRowPadding = 12;
constexpr int kLineSpacing = 4;
constexpr int kDefaultSpacing = 8;
constexpr int kBadgeSpacing = 3;
constexpr int kRequiredSpacing = 6;
constexpr int kButtonRadius = 6;
constexpr int kButtonFontSize = 13;

// A symbol as tall as the text style it stands beside.
int glyphSizeOf(const QFont& font) {
  // The font's pixel size plus 3: a 13-pixel font gets a 16-pixel square symbol.
  return QFontInfo(font).pixelSize() + 3;
}

// A symbol and a short text side by side.
QWidget* badge(const QString& icon, ColorSource iconColor, const QString& text,
               const QString& objectName) {
  // Created without a parent; adding it to a layout places it in that layout's widget.
  auto* badge = new QWidget;
  badge->setObjectName(objectName);
  auto* row = new QHBoxLayout(badge);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kBadgeSpacing);
  const QFont subheadline = ui::font(ui::TextStyle::subheadline);
  // The symbol is sized from the subheadline font, so it matches the height of the text next to
  // it.
  row->addWidget(new IconView(icon, glyphSizeOf(subheadline), std::move(iconColor)));
  row->addWidget(new ui::Label(text, subheadline, paletteSource(PaletteColor::secondaryLabel)));
  return badge;
}

}  // namespace

PermissionRow::PermissionRow(const QString& title, const QString& subtitle,
                             std::optional<PermissionType> permissionType,
                             PermissionStatus permissionStatus, Action onGrantPermission,
                             Action onOpenSettings, QWidget* parent)
    : QWidget(parent), permissionType_(permissionType), permissionStatus_(permissionStatus) {
  auto* lines = new QVBoxLayout(this);
  // 12 pixels above and below the row, and 4 pixels between its two lines.
  lines->setContentsMargins(0, kRowPadding, 0, kRowPadding);
  lines->setSpacing(kLineSpacing);

  auto* first = new QHBoxLayout;
  first->setSpacing(kDefaultSpacing);
  auto* titleLabel = new ui::Label(title, ui::font(ui::TextStyle::title3),
                                   paletteSource(PaletteColor::primaryLabel));
  titleLabel->setObjectName(QStringLiteral("title"));
  first->addWidget(titleLabel);
  // The stretch pushes the badge and the Allow button to the right edge.
  first->addStretch();
  // The badge and Allow share the end of the first line; at most one of them is visible at a time.
  granted_ =
      badge(QStringLiteral("checkmark.circle.fill"), paletteSource(PaletteColor::systemGreen),
            tr("Granted"), QStringLiteral("granted"));
  first->addWidget(granted_);
  ui::Button::Style filled = ui::Button::Style::window(ui::fontOfSize(kButtonFontSize),
                                                       kButtonRadius, ui::Tint::fixed(Qt::white));
  filled.fill = PaletteColor::accentColor;
  allow_ = new ui::Button(filled, {.caption = tr("Allow")});
  allow_->setObjectName(QStringLiteral("allowButton"));
  allow_->setFixedSize(kButtonSize);
  // The action is moved into the handler; an empty one is checked and skipped.
  connect(allow_, &ui::Button::clicked, this, [action = std::move(onGrantPermission)] {
    if (action) action();
  });
  first->addWidget(allow_);
  lines->addLayout(first);

  auto* second = new QHBoxLayout;
  second->setSpacing(kDefaultSpacing);
  auto* subtitleLabel = new ui::Label(subtitle, ui::font(ui::TextStyle::subheadline),
                                      paletteSource(PaletteColor::secondaryLabel));
  subtitleLabel->setObjectName(QStringLiteral("subtitle"));
  // Top-aligned so the subtitle stays level with Open Settings when the group below it is taller.
  second->addWidget(subtitleLabel, 0, Qt::AlignTop);
  second->addStretch();
  // Open Settings and the Required badge, shown and hidden together.
  required_ = new QWidget;
  required_->setObjectName(QStringLiteral("requiredGroup"));
  auto* requiredStack = new QVBoxLayout(required_);
  requiredStack->setContentsMargins(0, 0, 0, 0);
  requiredStack->setSpacing(kRequiredSpacing);
  ui::Button::Style bordered = ui::Button::Style::window(ui::fontOfSize(kButtonFontSize),
                                                         kButtonRadius, PaletteColor::primaryLabel);
  bordered.stroke = ui::Tint(PaletteColor::systemGray, 0.5);
  openSettings_ = new ui::Button(bordered, {.caption = tr("Open Settings")});
  openSettings_->setObjectName(QStringLiteral("openSettingsButton"));
  openSettings_->setFixedSize(kButtonSize);
  connect(openSettings_, &ui::Button::clicked, this, [action = std::move(onOpenSettings)] {
    if (action) action();
  });
  requiredStack->addWidget(openSettings_, 0, Qt::AlignHCenter);
  requiredStack->addWidget(
      badge(QStringLiteral("exclamationmark.circle.fill"),
            paletteSource(PaletteColor::systemOrange), tr("Required"), QStringLiteral("required")),
      0, Qt::AlignHCenter);
  second->addWidget(required_, 0, Qt::AlignTop);
  lines->addLayout(second);

  // The first status goes through the same setter as later ones, so the row starts out exactly as
  // a later update would leave it.
  setPermissionStatus(permissionStatus);
}

void PermissionRow::setPermissionStatus(PermissionStatus status) {
  permissionStatus_ = status;
  // Any status other than granted counts as not granted.
  const bool granted = status == PermissionStatus::granted;
  granted_->setVisible(granted);
  allow_->setVisible(!granted);
  required_->setVisible(!granted);
}

}  // namespace velto::shell
