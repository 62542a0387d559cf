// The program as `main` builds it (over a simulated desktop): an idle Velto asks the desktop
// nothing about its permissions (on X11 each question is a round trip to the server that wakes
// it up); the hot key asks when it needs the answer, and the permissions window while it is open.
#include <gtest/gtest.h>

#include <QTest>

#include "FakeScheduler.h"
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
  void SetUp() override {
    sim.scheduler = &scheduler;
    ASSERT_TRUE(sim.startSignedIn(standIn));
  }

  void TearDown() override {
    sim.program.reset();
    test::runQueued();
  }

  AppServices& services() { return sim.services(); }

  // Two periods of the monitor's checks pass, and what the event loop has queued runs.
  void idlePastTwoChecks() {
    test::runQueued();
    scheduler.advance(2 * PermissionsManager::kCheckInterval);
    test::runQueued();
  }

  // The program's delays pass on the test's clock.
  test::FakeScheduler scheduler;
  StandIn standIn;
  test::SimulatedProgram sim;
  Log::Capture log;
};

TEST_F(PermissionChecksTest, OnlyTheHotKeyAndThePermissionsWindowAsk) {
  idlePastTwoChecks();
  const int atStart = sim.desktop.permissionQuestions;
  idlePastTwoChecks();
  EXPECT_EQ(sim.desktop.permissionQuestions, atStart) << "asked while idle";
  EXPECT_FALSE(services().permissionsManager().isMonitoring());

  // The hot key over a field: the capture asks whether it may drive the field.
  SimTextField& field = sim.desktop.open(u"Mousepad"_s, AttributedText(u"teh cat sat"_s), 0);
  sim.desktop.focus(&field);
  FloatingWindowController& prompt = services().promptWindow();
  ASSERT_TRUE(sim.hotKeys.release());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        scheduler.runPending();
        return prompt.chatViewModel() && !prompt.isShowing() && prompt.window();
      },
      10000));
  const int afterHotKey = sim.desktop.permissionQuestions;
  EXPECT_GT(afterHotKey, atStart);
  prompt.closeWindow();
  idlePastTwoChecks();
  EXPECT_EQ(sim.desktop.permissionQuestions, afterHotKey) << "asked after the hot key";

  // The permissions window: checked at once, then on and on while it is open, and no more once
  // it is closed.
  VeltoApp& app = sim.program->app();
  app.open(u"permissions-manager"_s);
  QWidget* window = app.window(u"permissions-manager"_s);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(services().permissionsManager().isMonitoring());
  scheduler.advance(PermissionsManager::kCheckInterval);
  EXPECT_GE(sim.desktop.permissionQuestions, afterHotKey + 4) << "the open window's checks";
  window->close();
  EXPECT_FALSE(services().permissionsManager().isMonitoring());
  test::runQueued();
  const int closed = sim.desktop.permissionQuestions;
  idlePastTwoChecks();
  EXPECT_EQ(sim.desktop.permissionQuestions, closed) << "asked after the window closed";
}

}  // namespace
}  // namespace velto
