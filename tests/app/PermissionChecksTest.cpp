// The program as `main` builds it (over a simulated desktop): an idle Velto asks the desktop
// nothing about its permissions (on X11 each question is a round trip to the server that wakes
// it up); the hot key asks when it needs the answer, and the permissions window while it is open.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "SimulatedProgram.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "core/Log.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using standin::StandIn;

class PermissionChecksTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sim.startSignedIn(standIn)); }

  void TearDown() override {
    sim.program.reset();
    test::runQueued();
  }

  AppServices& services() { return sim.services(); }

  // Spins the event loop past two periods of the monitor's checks: timers fire in the order of
  // their deadlines, so a periodic check due meanwhile has run by then.
  static void idlePastTwoChecks() {
    bool passed = false;
    QObject context;
    QTimer::singleShot(2 * PermissionsManager::kCheckIntervalMs + 100, &context,
                       [&] { passed = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return passed; }, 10000));
    test::runQueued();
  }

  StandIn standIn;
  test::SimulatedProgram sim;
  Log::Capture log;
};

TEST_F(PermissionChecksTest, OnlyTheHotKeyAndThePermissionsWindowAsk) {
  ASSERT_NO_FATAL_FAILURE(idlePastTwoChecks());
  const int atStart = sim.desktop.permissionQuestions;
  ASSERT_NO_FATAL_FAILURE(idlePastTwoChecks());
  EXPECT_EQ(sim.desktop.permissionQuestions, atStart) << "asked while idle";
  EXPECT_FALSE(services().permissionsManager().isMonitoring());

  // The hot key over a field: the capture asks whether it may drive the field.
  SimTextField& field = sim.desktop.open(u"Mousepad"_s, AttributedText(u"teh cat sat"_s), 0);
  sim.desktop.focus(&field);
  FloatingWindowController& prompt = services().promptWindow();
  ASSERT_TRUE(sim.hotKeys.release());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return prompt.chatViewModel() && !prompt.isShowing() && prompt.window(); }, 10000));
  const int afterHotKey = sim.desktop.permissionQuestions;
  EXPECT_GT(afterHotKey, atStart);
  prompt.closeWindow();
  ASSERT_NO_FATAL_FAILURE(idlePastTwoChecks());
  EXPECT_EQ(sim.desktop.permissionQuestions, afterHotKey) << "asked after the hot key";

  // The permissions window: checked at once, then on and on while it is open, and no more once
  // it is closed.
  VeltoApp& app = sim.program->app();
  app.open(u"permissions-manager"_s);
  QWidget* window = app.window(u"permissions-manager"_s);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(services().permissionsManager().isMonitoring());
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return sim.desktop.permissionQuestions >= afterHotKey + 4; }, 10000))
      << "the open window's checks";
  window->close();
  EXPECT_FALSE(services().permissionsManager().isMonitoring());
  test::runQueued();
  const int closed = sim.desktop.permissionQuestions;
  ASSERT_NO_FATAL_FAILURE(idlePastTwoChecks());
  EXPECT_EQ(sim.desktop.permissionQuestions, closed) << "asked after the window closed";
}

}  // namespace
}  // namespace velto
