// The program as `main` builds it (over a simulated desktop): the tray's update item while what a
// check found waits for the user.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include "SimulatedProgram.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

// The tray's "Check for Updates…" while an alert waits for the user: after the press's moment it
// is the item again, enabled, and a press brings the alert forward without a progress line (no
// check runs).
TEST(UpdateItem, WhileAnAlertWaitsItBringsItForward) {
  test::SimulatedProgram sim;
  sim.start();
  const auto item = [&]() -> QAction* {
    for (QAction* action : sim.program->app().menu().actions()) {
      if (action->text() == u"Check for Updates…"_s ||
          action->text() == u"Checking for updates..."_s) {
        return action;
      }
    }
    return nullptr;
  };
  ASSERT_NE(item(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return item()->isEnabled(); }, 10000));
  item()->trigger();  // the feed is not configured: the check tells its error
  ASSERT_TRUE(QTest::qWaitFor([&] { return sim.updateAlerts.openCount() == 1; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return item()->text() == u"Check for Updates…"_s && item()->isEnabled(); }, 10000));

  item()->trigger();
  EXPECT_EQ(sim.updateAlerts.broughtForward(), 1);
  EXPECT_EQ(item()->text(), u"Check for Updates…"_s);
  EXPECT_TRUE(item()->isEnabled());
  EXPECT_EQ(sim.updateAlerts.alerts().size(), 1);
  sim.updateAlerts.answer(UpdateUserDriver::Answer::dismissed);
}

}  // namespace
}  // namespace velto
