#include <QPointer>

#include "ShellFixture.h"
#include "capture/LogLines.h"
#include "shell/OnboardingView.h"
#include "shell/OnboardingViewModel.h"
#include "shell/PermissionRow.h"
#include "ui/Button.h"
#include "ui/Label.h"

namespace velto::shell {
namespace {

using namespace Qt::StringLiterals;
using NextState = OnboardingViewModel::NextState;
using standin::StandIn;

const std::string kPath = "/api/v1/onboarding-status";

// Rows and Next over every pair of statuses, idle and while a completion runs: only two granted
// statuses make Next ready, and a running completion shows the spinner whatever the statuses.
TEST(OnboardingViewModel, RowsAndNextFollowTheStatuses) {
  const PermissionStatus statuses[] = {PermissionStatus::unknown, PermissionStatus::denied,
                                       PermissionStatus::granted};
  for (const PermissionStatus accessibility : statuses) {
    for (const PermissionStatus screen : statuses) {
      for (const bool loading : {false, true}) {
        SCOPED_TRACE(enumName(accessibility).toStdString() + "/" + enumName(screen).toStdString() +
                     (loading ? " loading" : ""));
        const OnboardingViewModel model(accessibility, screen, loading);
        EXPECT_EQ(model.rows()[0].isGranted(), accessibility == PermissionStatus::granted);
        EXPECT_EQ(model.rows()[1].isGranted(), screen == PermissionStatus::granted);
        const bool both =
            accessibility == PermissionStatus::granted && screen == PermissionStatus::granted;
        const NextState expected =
            loading ? NextState::completing
                    : (both ? NextState::ready : NextState::waitingForPermissions);
        EXPECT_EQ(model.nextState(), expected);
        EXPECT_EQ(model.isNextEnabled(), expected == NextState::ready);
      }
    }
  }
  const OnboardingViewModel model(PermissionStatus::unknown, PermissionStatus::unknown, false);
  EXPECT_EQ(model.rows()[0].title, u"Allow Velto to paste text into other apps"_s);
  EXPECT_EQ(model.rows()[0].subtitle, u"This requires accessibility permissions"_s);
  EXPECT_EQ(model.rows()[0].type, PermissionType::accessibility);
  EXPECT_EQ(model.rows()[1].title, u"Allow screen recording"_s);
  EXPECT_EQ(model.rows()[1].subtitle, u"This is only used for additional context"_s);
  EXPECT_EQ(model.rows()[1].type, PermissionType::screenRecording);
}

class OnboardingViewTest : public test::ShellFixture {
 protected:
  void TearDown() override {
    delete view.data();
    ShellFixture::TearDown();
  }

  void open() { view = new OnboardingView(*onboarding, *permissions); }

  // What the row shows: granted, or the two buttons with "Required".
  static bool showsGranted(const PermissionRow& row) {
    return row.findChild<QWidget*>(u"granted"_s)->isVisibleTo(&row) &&
           !row.allowButton()->isVisibleTo(&row) && !row.openSettingsButton()->isVisibleTo(&row) &&
           !row.findChild<QWidget*>(u"required"_s)->isVisibleTo(&row);
  }
  static bool offersButtons(const PermissionRow& row) {
    return !row.findChild<QWidget*>(u"granted"_s)->isVisibleTo(&row) &&
           row.allowButton()->isVisibleTo(&row) && row.openSettingsButton()->isVisibleTo(&row) &&
           row.findChild<QWidget*>(u"required"_s)->isVisibleTo(&row);
  }

  void expectNext(NextState state) {
    ui::Button* next = view->nextButton();
    EXPECT_EQ(view->model().nextState(), state);
    EXPECT_EQ(next->isEnabled(), state == NextState::ready);
    EXPECT_EQ(next->isBusy(), state == NextState::completing);
    EXPECT_EQ(next->look().fill->value(),
              ui::Palette::color(state == NextState::ready ? ui::PaletteColor::accentColor
                                                           : ui::PaletteColor::systemGray));
  }

  QPointer<OnboardingView> view;
};

TEST_F(OnboardingViewTest, IsAWelcomeOf260AndThePermissionsWithNextOf120By44) {
  startPermissions(true, true);
  launch();
  open();
  view->show();
  EXPECT_EQ(view->size(), QSize(780, 580));
  EXPECT_EQ(view->findChild<QWidget*>(u"welcomePanel"_s)->geometry(), QRect(0, 0, 260, 580));
  EXPECT_EQ(view->findChild<QWidget*>(u"permissionsPanel"_s)->geometry(), QRect(260, 0, 520, 580));
  EXPECT_EQ(view->findChild<QWidget*>(u"logo"_s)->size(), QSize(80, 80));
  ui::Button* next = view->nextButton();
  EXPECT_EQ(next->size(), QSize(120, 44));
  const QRect nextInView(next->mapTo(view.get(), QPoint()), next->size());
  EXPECT_EQ(nextInView.bottom() + 1, 580 - 48);
  EXPECT_EQ(nextInView.left(), 260 + (520 - 120) / 2);
  const QRect firstRow(view->row(0)->mapTo(view.get(), QPoint()), view->row(0)->size());
  EXPECT_EQ(firstRow, QRect(260 + 48, 80, 520 - 96, firstRow.height()));
  EXPECT_EQ(view->row(1)->allowButton()->size(), QSize(100, 28));
}

// Before the first check both statuses are unknown; then each check's statuses show at once,
// including a permission taken away again.
TEST_F(OnboardingViewTest, RowsAndNextFollowEveryCheck) {
  launch();
  permissions = std::make_unique<PermissionsManager>(desktop, launcher);
  open();
  EXPECT_TRUE(offersButtons(*view->row(0)));
  EXPECT_TRUE(offersButtons(*view->row(1)));
  expectNext(NextState::waitingForPermissions);

  struct Case {
    bool accessibility;
    bool screen;
  };
  for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}, Case{false, false},
                       Case{true, true}, Case{true, false}}) {
    SCOPED_TRACE(std::to_string(c.accessibility) + std::to_string(c.screen));
    setGranted(c.accessibility, c.screen);
    EXPECT_EQ(showsGranted(*view->row(0)), c.accessibility);
    EXPECT_EQ(offersButtons(*view->row(0)), !c.accessibility);
    EXPECT_EQ(showsGranted(*view->row(1)), c.screen);
    EXPECT_EQ(offersButtons(*view->row(1)), !c.screen);
    expectNext(c.accessibility && c.screen ? NextState::ready : NextState::waitingForPermissions);
  }
}

// Whether applications expose their fields on the accessibility bus is no permission: with both
// permissions granted Next is ready before the bus answers, while it is off and where none
// answers, and nothing in onboarding turns it on.
TEST_F(OnboardingViewTest, NextNeverWaitsForTheAccessibilityBus) {
  launch();
  bus.hold();
  permissions = std::make_unique<PermissionsManager>(desktop, launcher, &bus);
  open();
  view->show();  // the monitor checks while the view is shown
  ASSERT_TRUE(QTest::qWaitFor([&] { return permissions->allPermissionsGranted(); }, 10000));
  ASSERT_EQ(permissions->accessibilityBusStatus(), AccessibilityBusStatus::unknown);
  expectNext(NextState::ready);

  bus.release();
  for (const std::optional<bool> enabled : {std::optional<bool>(false), std::optional<bool>()}) {
    bus.enabled = enabled;
    permissions->updatePermissionStatuses();
    const AccessibilityBusStatus expected =
        enabled ? AccessibilityBusStatus::disabled : AccessibilityBusStatus::unavailable;
    SCOPED_TRACE(enumName(expected).toStdString());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return permissions->accessibilityBusStatus() == expected; }, 10000));
    expectNext(NextState::ready);
  }
  EXPECT_EQ(bus.enableCalls, 0);
}

// Each row's buttons ask the permission monitor for its own permission, as often as pressed.
TEST_F(OnboardingViewTest, RowButtonsCallThePermissionMonitor) {
  startPermissions(false, false);
  launch();
  open();
  QTest::mouseClick(view->row(0)->allowButton(), Qt::LeftButton);
  QTest::mouseClick(view->row(1)->allowButton(), Qt::LeftButton);
  QTest::mouseClick(view->row(1)->allowButton(), Qt::LeftButton);
  EXPECT_EQ(log.lines().count(capture_log::requestingAccessibility()), 1);
  EXPECT_EQ(log.lines().count(capture_log::requestingScreenRecording()), 2);
  QTest::mouseClick(view->row(0)->openSettingsButton(), Qt::LeftButton);
  QTest::mouseClick(view->row(1)->openSettingsButton(), Qt::LeftButton);
  ASSERT_EQ(launched.size(), 2);
  EXPECT_EQ(launched[0].second, QStringList{u"universal-access"_s});
  EXPECT_EQ(launched[1].second, QStringList{u"privacy"_s});
}

// Tab reaches the row buttons in reading order and then Next; Enter presses a row button.
TEST_F(OnboardingViewTest, TheKeyboardReachesEveryButtonInReadingOrder) {
  startPermissions(false, false);
  launch();
  open();
  showActive(*view);
  const QWidget* order[] = {view->row(0)->allowButton(), view->row(0)->openSettingsButton(),
                            view->row(1)->allowButton(), view->row(1)->openSettingsButton()};
  for (const QWidget* expected : order) {
    QTest::keyClick(view.data(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected);
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
  EXPECT_EQ(launched.size(), 1);

  setGranted(true, true);
  QTest::keyClick(view.data(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), view->nextButton());
}

// Next on success: the backend records the completion, and the window deletes the view as soon
// as the manager says so, while the view's task still waits for the manager's call to return.
TEST_F(OnboardingViewTest, ASuccessfulCompletionMayDeleteTheViewMidTask) {
  startPermissions(true, true);
  launch(StandIn::kTestUserId);
  ASSERT_FALSE(onboarding->hasCompletedOnboarding());
  open();
  QObject::connect(onboarding.get(), &OnboardingManager::hasCompletedOnboardingChanged,
                   onboarding.get(), [this](bool completed) {
                     if (completed) delete view.data();
                   });
  QTest::mouseClick(view->nextButton(), Qt::LeftButton);
  EXPECT_TRUE(view->isLoading());
  expectNext(NextState::completing);

  ASSERT_TRUE(QTest::qWaitFor([&] { return view.isNull(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return onboarding->hasCompletedOnboarding(); }, 10000));
  test::runQueued();  // the view's task resumes after its view is gone
  EXPECT_TRUE(onboarding->hasCompletedOnboarding());
  EXPECT_EQ(requestsTo("POST", kPath), 1u);
}

// A failed completion leaves the view with Next ready again, or waiting when a permission was
// lost while the request ran; nothing is shown, the manager keeps the error, and Next can be
// pressed again.
TEST_F(OnboardingViewTest, AFailedCompletionGoesBackToReadyOrWaiting) {
  startPermissions(true, true);
  launch(StandIn::kTestUserId);
  open();
  for (const bool lostMeanwhile : {false, true}) {
    SCOPED_TRACE(lostMeanwhile ? "a permission lost meanwhile" : "permissions kept");
    standIn.scriptNext("POST", kPath, {.status = 500, .delay = std::chrono::milliseconds(200)});
    QTest::mouseClick(view->nextButton(), Qt::LeftButton);
    expectNext(NextState::completing);
    if (lostMeanwhile) {
      setGranted(false, true);
      EXPECT_TRUE(offersButtons(*view->row(0)));
      expectNext(NextState::completing);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isLoading(); }, 10000));
    expectNext(lostMeanwhile ? NextState::waitingForPermissions : NextState::ready);
    EXPECT_EQ(view->nextButton()->parts().caption, u"Next"_s);
    EXPECT_TRUE(onboarding->error().has_value());
    EXPECT_FALSE(onboarding->hasCompletedOnboarding());
  }
  EXPECT_EQ(requestsTo("POST", kPath), 2u);
}

TEST_F(OnboardingViewTest, WelcomeTextsFollowTheAppearance) {
  startPermissions(false, true);
  launch();
  open();
  for (const Appearance shown : {Appearance::dark, Appearance::light}) {
    appearance.setAppearance(shown);
    const QColor scheme = shown == Appearance::dark ? QColor(Qt::white) : QColor(Qt::black);
    EXPECT_EQ(view->findChild<ui::Label*>(u"welcomeText"_s)->color(), scheme);
    EXPECT_EQ(view->findChild<ui::Label*>(u"welcomeText2"_s)->color(), scheme);
  }
}

TEST_F(OnboardingViewTest, TheWelcomeIsReadableOnTheBackground) {
  startPermissions(false, false);
  launch();
  open();
  view->show();
  for (const char* text : {"welcomeText", "welcomeText2"}) {
    expectReadableOnBackground(*view, *view->findChild<QWidget*>(QLatin1String(text)), {260, 580},
                               ui::ImageAssets::ContentMode::natural);
  }
}

TEST_F(OnboardingViewTest, Screenshots) {
  startPermissions(true, false);
  launch(StandIn::kTestUserId);
  open();
  showActive(*view);
  saveScreenshots(*view, u"onboarding-view"_s);
  setGranted(true, true);
  saveScreenshots(*view, u"onboarding-view-ready"_s);
  // While the backend takes its time.
  standIn.scriptNext("POST", kPath, {.status = 500, .delay = std::chrono::milliseconds(300)});
  QTest::mouseClick(view->nextButton(), Qt::LeftButton);
  saveScreenshots(*view, u"onboarding-view-completing"_s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isLoading(); }, 10000));
}

}  // namespace
}  // namespace velto::shell
