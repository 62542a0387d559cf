// The program as `main` builds it, its fields on the simulated desktop but its windows on a real X
// display of its own with openbox and two 1920 × 1080 monitors side by side
// (with-own-display.sh): where the review panel opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "Artifacts.h"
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

}  // namespace
}  // namespace velto
