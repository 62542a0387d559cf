// The program as `main` builds it, its fields on the simulated desktop but its windows on a real X
// display of its own with openbox and two 1920 × 1080 monitors side by side
// (with-own-display.sh): where the review panel opens, and a dialog opened while the prompt
// window and the review panel (both above the other windows) are shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include "Artifacts.h"
#include "ProgramHome.h"
#include "SimulatedProgram.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "X11TestDesktop.h"
#include "platform/sim/FakeWebPage.h"
#include "prompt/review/EditReviewWindow.h"
#include "prompt/review/EditReviewWindowController.h"
#include "prompt/window/FloatingWindowController.h"
#include "ui/Palette.h"
#include "ui/WorkArea.h"
#include "workspace/UnsavedChangesDialog.h"

namespace velto {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using standin::StandIn;

const QRect kLeft(0, 0, 1920, 1080);
const QRect kRight(1920, 0, 1920, 1080);

std::string describe(const std::optional<QRect>& shown) {
  if (!shown) return "not shown";
  return QStringLiteral("at %1,%2 %3×%4")
      .arg(shown->x())
      .arg(shown->y())
      .arg(shown->width())
      .arg(shown->height())
      .toStdString();
}

class X11FloatingWindowsTest : public testing::Test {
 protected:
  void SetUp() override {
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2) << "Qt sees the two monitors";
    ASSERT_EQ(screens[0]->geometry(), kLeft);
    ASSERT_EQ(screens[1]->geometry(), kRight);
    sim.webEngine = [this] { return Result<WebPageFactory*>(&engine); };
    sim.useStandIn(standIn);
    standIn.setOnboardingCompleted(StandIn::kTestUserId, true);
    sim.storeSession(standIn, StandIn::kTestUserId, u"test@velto.invalid"_s);
    sim.start({}, Program::Options{.quit = [] {}}).start(nullptr);
    ASSERT_TRUE(test::waitUntil(
        [&] { return services().account().isAuthenticated() && sim.hotKeys.registered; }));
    field = &sim.desktop.open(u"Mousepad"_s, AttributedText(u"teh cat sat"_s), 0);
  }

  void TearDown() override {
    ui::Palette::setCurrent(Appearance::light);
    if (sim.program) prompt().closeWindow();
    sim.program.reset();
    test::runQueued();
  }

  AppServices& services() { return sim.services(); }
  FloatingWindowController& prompt() { return services().promptWindow(); }
  EditReviewWindow* panel() { return services().editReview().window(); }

  // Where a window of the program is on the screen, as the X server has it once it is shown (Qt's
  // own idea of a re-shown window's place may be stale).
  static std::optional<QRect> shownAt(QWidget* window) {
    std::optional<QRect> shown;
    test::waitUntil([&] { return (shown = test::viewableGeometry(window->winId())).has_value(); });
    return shown;
  }

  // The user types in the field, on this monitor, presses the hot key and sends a prompt: the
  // prompt window and the review panel with the answer's edits.
  void openReviewOn(const QRect& monitor) {
    field->geometry = QRect(monitor.x() + 200, 100, 800, 600);
    sim.desktop.focus(field);
    const auto before = prompt().chatViewModel();
    ASSERT_TRUE(sim.hotKeys.release());
    ASSERT_TRUE(test::waitUntil([&] {
      return prompt().chatViewModel() != before && prompt().window() && !prompt().isShowing();
    })) << "the prompt window did not open";
    const auto session = prompt().chatViewModel();
    prompt().handlePrompt(Prompt{.text = u"Fix the typo"_s});
    ASSERT_TRUE(
        test::waitUntil([&] { return session->currentChatState() == ChatState::reviewing; }, 15s));
    ASSERT_TRUE(test::waitUntil([&] { return panel() && panel()->isVisible(); }))
        << "the review panel did not open";
  }

  // The screen as the user sees it, light and dark.
  void saveScreen(const QRect& area, const QString& name) {
    for (const Appearance look : {Appearance::light, Appearance::dark}) {
      sim.appearance.setAppearance(look);
      QTest::qWait(200);
      test::saveArtifact(QGuiApplication::primaryScreen()
                             ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                             .toImage(),
                         name + (look == Appearance::dark ? u"-dark"_s : u"-light"_s));
    }
    sim.appearance.setAppearance(Appearance::light);
  }

  StandIn standIn;
  FakeWebPageFactory engine;
  test::SimulatedProgram sim;
  SimTextField* field = nullptr;
};

// The user types on the left-hand monitor, then on the right one, then on the left one again:
// each time the review panel opens on the prompt window's monitor, inside its work area and left
// of the prompt window, where there is room. The panel is made once and moves between them.
TEST_F(X11FloatingWindowsTest, TheReviewPanelOpensOnThePromptWindowsMonitor) {
  const struct {
    const char* name;
    QRect monitor;
  } turns[] = {{"left", kLeft}, {"right", kRight}, {"left again", kLeft}};
  for (const auto& turn : turns) {
    SCOPED_TRACE(turn.name);
    ASSERT_NO_FATAL_FAILURE(openReviewOn(turn.monitor));
    const std::optional<QRect> window = shownAt(prompt().window());
    ASSERT_TRUE(window && turn.monitor.contains(*window))
        << "the prompt window " << describe(window);
    const std::optional<QRect> shown = shownAt(panel());
    const QRect workArea = ui::screenOf(turn.monitor)->availableGeometry();
    EXPECT_TRUE(shown && workArea.contains(*shown))
        << "the panel " << describe(shown) << ", the prompt window " << describe(window);
    if (shown) {
      EXPECT_EQ(shown->right() + 1 + EditReviewWindowController::kGap, window->left())
          << "beside the prompt window, on its left";
    }
    if (turn.monitor == kRight) saveScreen(turn.monitor, u"review-panel-right-monitor"_s);
    prompt().closeWindow();
    ASSERT_TRUE(test::waitUntil([&] { return !panel()->isVisible(); }));
  }
}

// The user drags the prompt window from the right-hand monitor to the left one: it stays where it
// was dropped, and the review panel goes along beside it, inside the left monitor's work area.
TEST_F(X11FloatingWindowsTest, APromptWindowDraggedToTheOtherMonitorStaysThereWithThePanel) {
  ASSERT_NO_FATAL_FAILURE(openReviewOn(kRight));
  const std::optional<QRect> opened = shownAt(prompt().window());
  ASSERT_TRUE(opened && kRight.contains(*opened)) << "the prompt window " << describe(opened);
  const QPoint dropped(kLeft.right() - 20 - opened->width(), opened->top());
  test::run(u"xdotool"_s, {u"windowmove"_s, QString::number(prompt().window()->winId()),
                           QString::number(dropped.x()), QString::number(dropped.y())});
  std::optional<QRect> window;
  std::optional<QRect> shown;
  const QRect workArea = ui::screenOf(kLeft)->availableGeometry();
  const auto besideOnTheLeft = [&] {
    window = test::viewableGeometry(prompt().window()->winId());
    shown = test::viewableGeometry(panel()->winId());
    return window && window->topLeft() == dropped && shown && workArea.contains(*shown) &&
           shown->right() + 1 + EditReviewWindowController::kGap == window->left();
  };
  EXPECT_TRUE(test::waitUntil(besideOnTheLeft))
      << "the prompt window " << describe(window) << ", the panel " << describe(shown);
  // The window manager moves windows in its own time: a window pulled back moves a moment later.
  QTest::qWait(500);
  EXPECT_TRUE(besideOnTheLeft()) << "later, the prompt window " << describe(window)
                                 << ", the panel " << describe(shown);
}

// While the review panel is shown beside the prompt window (both above the other windows), the
// workspace behind them, Velto opens a dialog: each opens above the panel and the prompt window,
// and a click on its button reaches it. A notice Velto shows on its own (no parent, the keys left
// where they are: a sign-in link came while signed in), then Quit's question about a document the
// page could not save (modal, over the workspace).
TEST_F(X11FloatingWindowsTest, ADialogOpenedWhileTheReviewPanelIsShownComesAboveIt) {
  QWidget* workspace = sim.program->app().window(u"main-window"_s);
  ASSERT_TRUE(workspace);
  ASSERT_TRUE(test::waitUntil([&] { return engine.page() != nullptr; }));
  engine.page()->finishLoad();
  ASSERT_NO_FATAL_FAILURE(openReviewOn(kRight));
  const std::optional<QRect> beside = shownAt(panel());
  ASSERT_TRUE(beside);
  // The workspace centred on the panel: its question, centred on it, lands on the panel.
  workspace->move(beside->center() - workspace->rect().center());

  // Stacked bottom to top, the dialog after the panel and the prompt window; then its button
  // clicked where it shows.
  const auto expectAboveAndAnswer = [&](QWidget* dialog, const QString& button,
                                        const QString& picture) {
    ASSERT_TRUE(test::waitUntil([&] {
      return test::viewableGeometry(dialog->winId()).has_value();
    })) << "the dialog did not show";
    QList<quint64> stacking;
    const auto above = [&] {
      stacking = test::stackedWindows();
      const qsizetype shown = stacking.indexOf(dialog->winId());
      const qsizetype reviewed = stacking.indexOf(panel()->winId());
      const qsizetype prompted = stacking.indexOf(prompt().window()->winId());
      return reviewed >= 0 && prompted >= 0 && shown > reviewed && shown > prompted;
    };
    const auto describeStacking = [&] {
      QStringList names;
      for (const quint64 window : std::as_const(stacking)) {
        names.append(window == dialog->winId()              ? u"dialog"_s
                     : window == panel()->winId()           ? u"panel"_s
                     : window == prompt().window()->winId() ? u"prompt window"_s
                     : window == workspace->winId()         ? u"workspace"_s
                                                            : QString::number(window));
      }
      return names.join(u", "_s).toStdString();
    };
    EXPECT_TRUE(test::waitUntil(above, 3s)) << "bottom to top: " << describeStacking();
    saveScreen(kRight, picture);
    EXPECT_TRUE(above()) << "later, bottom to top: " << describeStacking();

    const QPointer<QWidget> asking(dialog);
    for (const QPushButton* pushed : dialog->findChildren<QPushButton*>()) {
      if (pushed->text().remove(u'&') != button) continue;
      const QPoint centre = pushed->mapToGlobal(pushed->rect().center());
      test::clickAt(centre.x(), centre.y());
    }
    EXPECT_TRUE(test::waitUntil([&] { return !asking || !asking->isVisible(); }))
        << "the click did not reach " << button.toStdString();
    if (asking && asking->isVisible()) asking->close();
  };

  const auto minted = standIn.mintSession(StandIn::kTestUserId);
  services().delegate().handleURLEvent(u"rizoder://auth#access_token=%1&refresh_token=%2"_s.arg(
      QString::fromStdString(minted.accessToken), QString::fromStdString(minted.refreshToken)));
  QWidget* notice = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == u"sign-in-link-ignored"_s && widget->isVisible()) notice = widget;
    }
    return notice != nullptr;
  })) << "the notice did not open";
  ASSERT_NO_FATAL_FAILURE(expectAboveAndAnswer(notice, u"OK"_s, u"notice-over-review-panel"_s));

  QCoro::Task<> quitting = sim.program->app().quit();
  static const QRegularExpression asked(
      uR"("payload":\{"token":(\d+)\},"type":"saveBeforeLeaving")"_s);
  QString token;
  ASSERT_TRUE(test::waitUntil([&] {
    for (const QString& script : engine.page()->scripts()) {
      if (const auto found = asked.match(script); found.hasMatch()) token = found.captured(1);
    }
    return !token.isEmpty();
  })) << engine.page()->scripts().join(u'\n').toStdString();
  engine.page()->postFromPage(
      uR"({"method":"app.savedBeforeLeaving","id":"r1","params":{"token":%1,"unsaved":[{"name":"Launch plan","text":"Ship it soon"}]}})"_s
          .arg(token));
  UnsavedChangesDialog* question = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* found = qobject_cast<UnsavedChangesDialog*>(widget); found && found->isVisible())
        question = found;
    }
    return question != nullptr;
  })) << "the question did not open";
  ASSERT_NO_FATAL_FAILURE(
      expectAboveAndAnswer(question, u"Stay"_s, u"unsaved-changes-over-review-panel"_s));
  test::await(std::move(quitting));
}

}  // namespace
}  // namespace velto
