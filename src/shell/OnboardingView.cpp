/*
 * Builds the onboarding screen: a welcome panel of fixed width beside a permissions panel with one
 * row per permission and a Next button. The rows take their titles, types and first statuses from
 * a model built once at construction, and each row's buttons call the permission manager's
 * requests for its type. render() rebuilds the model from the manager's two statuses and the
 * loading flag, then pushes the result into the rows and into Next. It runs on either status
 * signal and whenever the loading flag changes. Statuses are watched only between show and hide,
 * and Next starts a coroutine that keeps the view loading while the backend works.
 */
#include "shell/OnboardingView.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "capture/PermissionsManager.h"
#include "service/OnboardingManager.h"
#include "shell/PermissionRow.h"
#include "shell/PictureView.h"
#include "shell/Surface.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TextStyles.h"

namespace velto::shell {

using ui::PaletteColor;
using Mode = ui::ImageAssets::ContentMode;

namespace {

// The gap between the two title lines and the logo below them.
constexpr int kWelcomeGap = 12;
constexpr QSize kLogoSize{80, 80};
// The space between the rows group and the part of the column that holds Next.
constexpr int kPanelSpacing = 40;
constexpr int kRowSpacing = 24;
constexpr int kRowsInset = 48;
// Top margin above the first permission row.
constexpr int kRowsTop = 80;
constexpr int kNextBottom = 48;
constexpr int kNextRadius = 8;
constexpr int kNextFontSize = 16;

// Filled in the accent colour once the permissions are in, in grey until then.
ui::Button::Style nextStyle(bool ready) {
  // Both looks share a white, medium-weight 16-pixel caption, so render() only changes the fill
  // when it swaps them.
  ui::Button::Style style = ui::Button::Style::window(ui::fontOfSize(kNextFontSize, QFont::Medium),
                                                      kNextRadius, ui::Tint::fixed(Qt::white));
  style.fill = ready ? PaletteColor::accentColor : PaletteColor::systemGray;
  return style;
}

}  // namespace

OnboardingView::OnboardingView(OnboardingManager& onboardingManager,
                               PermissionsManager& permissionsManager, QWidget* parent)
    : QWidget(parent),
      onboardingManager_(onboardingManager),
      permissionsManager_(permissionsManager) {
  // 780 × 580, with 260 for the fixed welcome panel and at least 520 for the permissions panel.
  setFixedSize(kSize);
  // The view opens with no button focused, so that the first Tab reaches the first button.
  setFocusPolicy(Qt::ClickFocus);
  // The view takes the focus itself at construction, so no button starts focused; ClickFocus still
  // allows this programmatic call.
  setFocus();
  auto* panels = new QHBoxLayout(this);
  panels->setContentsMargins(0, 0, 0, 0);
  panels->setSpacing(0);

  // Left: the welcome over the background picture at its own size.
  auto* left = new PictureView(QStringLiteral("OnboardingWindowBackground"), Mode::natural, this);
  left->setObjectName(QStringLiteral("welcomePanel"));
  left->setFixedWidth(kWelcomeWidth);
  auto* welcomeColumn = new QVBoxLayout(left);
  welcomeColumn->setContentsMargins(0, 0, 0, 0);
  auto* welcomeBlock = new QWidget(left);
  auto* welcome = new QVBoxLayout(welcomeBlock);
  welcome->setContentsMargins(0, 0, 0, 0);
  welcome->setSpacing(0);
  // A callback rather than a colour, so each label can read the scheme colour whenever it calls
  // it.
  const auto scheme = [] { return schemeColor(); };
  const QFont title = ui::font(ui::TextStyle::title);
  auto* before = new ui::Label(tr("Before the"), title, scheme);
  before->setObjectName(QStringLiteral("welcomeText"));
  welcome->addWidget(before);
  auto* begins = new ui::Label(tr("Veltoing begins,"), title, scheme);
  begins->setObjectName(QStringLiteral("welcomeText2"));
  welcome->addWidget(begins);
  welcome->addSpacing(kWelcomeGap);
  auto* logo = new PictureView(QStringLiteral("OnboardingLogoBig"), Mode::fit);
  logo->setObjectName(QStringLiteral("logo"));
  logo->setFixedSize(kLogoSize);
  logo->setAccessibleName(QStringLiteral("Velto"));
  welcome->addWidget(logo);
  welcomeColumn->addStretch();
  // The stretches above and below, together with the horizontal alignment, centre the welcome
  // block in both directions.
  welcomeColumn->addWidget(welcomeBlock, 0, Qt::AlignHCenter);
  welcomeColumn->addStretch();
  panels->addWidget(left);

  // Right: the permissions and Next.
  auto* right = new Surface(paletteSource(PaletteColor::appBackgroundColor), this);
  right->setObjectName(QStringLiteral("permissionsPanel"));
  right->setMinimumWidth(kPermissionsMinWidth);
  auto* column = new QVBoxLayout(right);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kPanelSpacing);

  auto* rowsGroup = new QVBoxLayout;
  rowsGroup->setContentsMargins(kRowsInset, kRowsTop, kRowsInset, 0);
  rowsGroup->setSpacing(kRowSpacing);
  // Row i of this model fills rows_[i]; render() relies on the same order, accessibility first and
  // screen recording second.
  const OnboardingViewModel initial = model();
  for (size_t i = 0; i < rows_.size(); ++i) {
    const OnboardingViewModel::Row& shown = initial.rows()[i];
    const PermissionType type = shown.type;
    // The lambdas capture the manager by pointer, and the permission type by value.
    PermissionsManager* permissions = &permissionsManager_;
    // Accessibility calls its own request; any other type asks for screen recording.
    auto grant = [permissions, type] {
      if (type == PermissionType::accessibility) {
        permissions->requestAccessibilityPermission();
      } else {
        permissions->requestScreenRecordingPermission();
      }
    };
    auto openSettings = [permissions, type] { permissions->openSystemPreferences(type); };
    rows_[i] = new PermissionRow(shown.title, shown.subtitle, type, shown.status, std::move(grant),
                                 std::move(openSettings));
    rowsGroup->addWidget(rows_[i]);
    // A divider follows every row, including the last one.
    rowsGroup->addWidget(Surface::divider());
  }
  column->addLayout(rowsGroup);
  // The stretch pushes Next to the bottom of the panel.
  column->addStretch();

  // Starts with the grey look; the render() at the end of the constructor sets its real enabled
  // state, look and busy mark.
  next_ = new ui::Button(nextStyle(false), {.caption = tr("Next")});
  next_->setObjectName(QStringLiteral("nextButton"));
  next_->setFixedSize(kNextSize);
  // The returned task is not kept, so the coroutine runs on its own after the click.
  connect(next_, &ui::Button::clicked, this, [this] { completeOnboarding(); });
  auto* nextRow = new QVBoxLayout;
  nextRow->setContentsMargins(0, 0, 0, kNextBottom);
  nextRow->addWidget(next_, 0, Qt::AlignHCenter);
  column->addLayout(nextRow);
  // Stretch factor 1 gives the permissions panel all the width beyond the welcome panel's fixed
  // 260.
  panels->addWidget(right, 1);

  // A change to either permission re-renders the whole view, rows and Next alike.
  connect(&permissionsManager_, &PermissionsManager::accessibilityPermissionStatusChanged, this,
          &OnboardingView::render);
  connect(&permissionsManager_, &PermissionsManager::screenRecordingPermissionStatusChanged, this,
          &OnboardingView::render);
  render();
}

void OnboardingView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Statuses are watched while the view is shown; hideEvent() stops watching, so the two calls
  // always come in pairs.
  permissionsManager_.watch(this);
}

void OnboardingView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  permissionsManager_.unwatch(this);
}

OnboardingViewModel OnboardingView::model() const {
  // Built fresh on every call from the manager's current statuses and the loading flag.
  return OnboardingViewModel(permissionsManager_.accessibilityPermissionStatus(),
                             permissionsManager_.screenRecordingPermissionStatus(), isLoading_);
}

void OnboardingView::render() {
  const OnboardingViewModel shown = model();
  for (size_t i = 0; i < rows_.size(); ++i) {
    rows_[i]->setPermissionStatus(shown.rows()[i].status);
  }
  // Ready only when both permissions are granted and no completion is running. While loading, the
  // state is completing: Next is disabled, grey and busy.
  const bool ready = shown.nextState() == OnboardingViewModel::NextState::ready;
  next_->setEnabled(ready);
  // Keeps the button's parts, its caption, and swaps only the style.
  next_->setLook(nextStyle(ready), next_->parts());
  next_->setBusy(shown.nextState() == OnboardingViewModel::NextState::completing);
}

void OnboardingView::setLoading(bool loading) {
  // The flag is set before render() so that the new model reads it.
  isLoading_ = loading;
  render();
}

QCoro::Task<> OnboardingView::completeOnboarding() {
  // The guard becomes null if the view is deleted during the wait. The manager reference is copied
  // first because it points to an object outside the view, so it stays valid after the view is
  // gone.
  QPointer<OnboardingView> self(this);
  OnboardingManager& manager = onboardingManager_;
  setLoading(true);
  co_await manager.completeOnboarding();
  // The view was deleted during the wait, so nothing of it may be touched.
  if (!self) co_return;
  self->setLoading(false);
}

}  // namespace velto::shell
