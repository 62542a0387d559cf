/*
 * Builds the permissions window: a header with shield and title, one card each for accessibility
 * and screen recording, and a footer that is either the all‑granted note or the hints. render
 * reads every status from the PermissionsManager and pushes it into the cards, the title and the
 * footer. The constructor calls render once and connects it to four manager signals, so apart from
 * widget pointers the view keeps no state. showEvent and hideEvent pair each watch of the manager
 * with an unwatch.
 */
#include "shell/PermissionsView.h"

#include <QFontInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "capture/PermissionsManager.h"
#include "shell/IconView.h"
#include "shell/PermissionRowView.h"
#include "shell/Surface.h"
#include "ui/Label.h"
#include "ui/TextPair.h"
#include "ui/TextStyles.h"

namespace velto::shell {

using ui::PaletteColor;

namespace {

// Pixel spacing and padding for the header, the cards and the footer.
constexpr int kSpacing = 24;
constexpr int kHeaderTop = 16;
constexpr int kHeaderSpacing = 8;
constexpr int kShieldSize = 48;
constexpr int kCardSpacing = 16;
constexpr int kCardInset = 8;
constexpr int kFooterSpacing = 12;
constexpr int kHintSpacing = 8;
constexpr int kHintPadding = 12;
constexpr int kNotePaddingX = 24;
constexpr int kNotePaddingY = 16;
constexpr int kNoteRadius = 12;

// What the accessibility card tells of the accessibility bus, and whether it offers to enable it.
struct BusDetail {
  // Empty text makes setDetail hide the card's detail row.
  QString text;
  // When true, render gives the detail a button that asks the manager to enable the bus.
  bool offersEnable = false;
};

// enableRefused matters only when the bus is disabled. For example, disabled with enableRefused
// set gives the shorter refusal line, still with the enable button.
BusDetail busDetail(AccessibilityBusStatus status, bool enableRefused) {
  switch (status) {
    case AccessibilityBusStatus::enabled:
      return {QObject::tr("Applications started from now on let Velto read their text directly.")};
    case AccessibilityBusStatus::disabled:
      if (enableRefused) {
        return {QObject::tr("The desktop did not take the setting; Velto pastes a marker to find "
                            "the caret."),
                true};
      }
      return {QObject::tr("Velto pastes a marker to find the caret. Let applications expose their "
                          "text fields to read them without touching them; applications already "
                          "running must be restarted."),
              true};
    // An unavailable bus gets an explanation but no button, since offersEnable stays false.
    case AccessibilityBusStatus::unavailable:
      return {
          QObject::tr("No accessibility bus answers on this desktop; Velto pastes a marker to "
                      "find the caret.")};
    case AccessibilityBusStatus::unknown:
      break;
  }
  // Reached for unknown, giving empty text and no button, so the accessibility card shows no
  // detail.
  return {};
}

// A centred, word‑wrapping label; callers may turn wrapping off afterwards.
ui::Label* centred(const QString& text, const QFont& font, ColorSource color,
                   const QString& objectName) {
  auto* label = new ui::Label(text, font, std::move(color));
  label->setObjectName(objectName);
  label->setAlignment(Qt::AlignHCenter);
  label->setWordWrap(true);
  return label;
}

}  // namespace

PermissionsView::PermissionsView(PermissionsManager& permissionsManager, QWidget* parent)
    : QWidget(parent), permissionsManager_(permissionsManager) {
  // The size is fixed: 500 + 2×24 by 472 + 2×24, that is 548 × 520 px.
  setFixedSize(kContentSize + QSize(2 * kPadding, 2 * kPadding));
  // The view opens with no button focused, so that the first Tab reaches the first button.
  setFocusPolicy(Qt::ClickFocus);
  setFocus();
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  root->setSpacing(kSpacing);

  auto* header = new QVBoxLayout;
  header->setContentsMargins(0, kHeaderTop, 0, 0);
  header->setSpacing(kHeaderSpacing);
  auto* shield = new IconView(QStringLiteral("lock.shield"), kShieldSize,
                              paletteSource(PaletteColor::systemBlue));
  shield->setObjectName(QStringLiteral("shield"));
  shield->setFixedSize(kShieldSize, kShieldSize);
  header->addWidget(shield, 0, Qt::AlignHCenter);
  QFont title = ui::font(ui::TextStyle::title);
  title.setWeight(QFont::DemiBold);
  title_ = centred(tr("Permissions Required"), title, paletteSource(PaletteColor::primaryLabel),
                   QStringLiteral("title"));
  header->addWidget(title_);
  header->addWidget(centred(
      tr("Velto needs these permissions to function properly"), ui::font(ui::TextStyle::body),
      paletteSource(PaletteColor::secondaryLabel), QStringLiteral("subtitle")));
  root->addLayout(header);

  auto* cards = new QVBoxLayout;
  cards->setContentsMargins(kCardInset, 0, kCardInset, 0);
  cards->setSpacing(kCardSpacing);
  // The manager's address is captured by the card callbacks and used by render, so the manager
  // must outlive this view.
  PermissionsManager* permissions = &permissionsManager_;
  // The index order matters: render and card(index) take index 0 as accessibility and index 1 as
  // screen recording.
  cards_[0] = new PermissionRowView(
      QStringLiteral("Accessibility"),
      QStringLiteral("Required to read and insert text in other apps"),
      QStringLiteral("accessibility"), permissions->accessibilityPermissionStatus(),
      [permissions] { permissions->requestAccessibilityPermission(); },
      [permissions] { permissions->openSystemPreferences(PermissionType::accessibility); });
  cards_[1] = new PermissionRowView(
      QStringLiteral("Screen Recording"),
      QStringLiteral("Required to capture screenshots for context"),
      QStringLiteral("camera.viewfinder"), permissions->screenRecordingPermissionStatus(),
      [permissions] { permissions->requestScreenRecordingPermission(); },
      [permissions] { permissions->openSystemPreferences(PermissionType::screenRecording); });
  for (PermissionRowView* card : cards_)
    cards->addWidget(card);
  root->addLayout(cards);

  // The footer: a green note once everything is granted, two hints until then.
  allGranted_ = new Surface([] { return ui::kGrantedNoteTint.value(); });
  // The note's background comes from a callback, so it is re‑read at each paint.
  allGranted_->setObjectName(QStringLiteral("allGrantedNote"));
  allGranted_->setRadius(kNoteRadius);
  auto* note = new QVBoxLayout(allGranted_);
  note->setContentsMargins(kNotePaddingX, kNotePaddingY, kNotePaddingX, kNotePaddingY);
  note->setSpacing(kFooterSpacing);
  auto* noteTitle = new QHBoxLayout;
  noteTitle->setSpacing(kHeaderSpacing);
  const QFont headline = ui::font(ui::TextStyle::headline);
  noteTitle->addStretch();
  noteTitle->addWidget(new IconView(QStringLiteral("checkmark.circle.fill"),
                                    QFontInfo(ui::font(ui::TextStyle::title2)).pixelSize() + 3,
                                    paletteSource(PaletteColor::systemGreen)));
  auto* granted = new ui::Label(tr("All permissions granted!"), headline,
                                paletteSource(PaletteColor::systemGreen));
  granted->setObjectName(QStringLiteral("allGrantedText"));
  noteTitle->addWidget(granted);
  noteTitle->addStretch();
  note->addLayout(noteTitle);
  // The note is as wide as its text: one line, never cut.
  ui::Label* ready = centred(
      tr("Velto is ready to use. You can close this window."), ui::font(ui::TextStyle::body),
      paletteSource(PaletteColor::secondaryLabel), QStringLiteral("readyText"));
  // Turns off the wrapping that centred set, so the note's width follows the full line of text.
  ready->setWordWrap(false);
  note->addWidget(ready);
  // AlignHCenter keeps the note at its hinted width, centred, instead of stretched across the
  // window.
  root->addWidget(allGranted_, 0, Qt::AlignHCenter);

  hints_ = new QWidget;
  hints_->setObjectName(QStringLiteral("hints"));
  auto* hints = new QVBoxLayout(hints_);
  hints->setContentsMargins(0, kHintPadding, 0, kHintPadding);
  hints->setSpacing(kHintSpacing);
  hints->addWidget(
      centred(tr("Grant the required permissions above to continue"), ui::font(ui::TextStyle::body),
              paletteSource(PaletteColor::secondaryLabel), QStringLiteral("grantHint")));
  hints->addWidget(centred(tr("You may need to restart Velto after granting permissions"),
                           ui::font(ui::TextStyle::caption),
                           paletteSource(PaletteColor::secondaryLabel),
                           QStringLiteral("restartHint")));
  root->addWidget(hints_);
  // The stretch takes the leftover height of the fixed‑size window, keeping the content at the
  // top.
  root->addStretch();

  // Each of the four signals re‑runs the whole render; no signal is handled on its own.
  connect(&permissionsManager_, &PermissionsManager::accessibilityPermissionStatusChanged, this,
          &PermissionsView::render);
  connect(&permissionsManager_, &PermissionsManager::screenRecordingPermissionStatusChanged, this,
          &PermissionsView::render);
  connect(&permissionsManager_, &PermissionsManager::accessibilityBusStatusChanged, this,
          &PermissionsView::render);
  connect(&permissionsManager_, &PermissionsManager::accessibilityBusEnableRefusedChanged, this,
          &PermissionsView::render);
  // The first render decides the heading and which footer shows before the view is ever shown.
  render();
}

// isHidden reflects the last setVisible even while the window itself is not shown, unlike
// isVisible.
bool PermissionsView::showsAllGranted() const {
  return !allGranted_->isHidden();
}

void PermissionsView::render() {
  cards_[0]->setStatus(permissionsManager_.accessibilityPermissionStatus());
  cards_[1]->setStatus(permissionsManager_.screenRecordingPermissionStatus());
  const BusDetail bus = busDetail(permissionsManager_.accessibilityBusStatus(),
                                  permissionsManager_.accessibilityBusEnableRefused());
  PermissionsManager* permissions = &permissionsManager_;
  // The enable action is passed even when there is no title; setDetail then hides the button.
  // Every render replaces the detail's action.
  cards_[0]->setDetail(bus.text,
                       bus.offersEnable ? tr("Let applications expose text fields") : QString(),
                       [permissions] { permissions->enableAccessibilityBus(); });
  // The footer and heading follow the manager's own check, not the cards; the bus detail has no
  // effect on them.
  const bool allGranted = permissionsManager_.allPermissionsGranted();
  title_->setText(allGranted ? tr("Permissions Granted") : tr("Permissions Required"));
  allGranted_->setVisible(allGranted);
  hints_->setVisible(!allGranted);
}

void PermissionsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Registers with the manager for as long as the view is shown; hideEvent unregisters it.
  permissionsManager_.watch(this);
}

void PermissionsView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  permissionsManager_.unwatch(this);
}

void PermissionsView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Fills the whole view with the app background at each paint, ahead of the child widgets.
  painter.fillRect(rect(), ui::Palette::color(PaletteColor::appBackgroundColor));
}

}  // namespace velto::shell
