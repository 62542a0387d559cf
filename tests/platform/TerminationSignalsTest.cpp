// The termination signals reach the event loop through the pipe, each in the order it came, and
// their earlier handlers are back once the watch goes.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <csignal>

#include "platform/x11/TerminationSignals.h"

namespace velto {
namespace {

int seenByEarlierHandler = 0;

TEST(TerminationSignalsTest, EachSignalReachesTheEventLoopInOrder) {
  const auto earlier = std::signal(SIGHUP, [](int signal) { seenByEarlierHandler = signal; });
  {
    TerminationSignals terminations;
    ASSERT_TRUE(terminations.isWatching());
    QSignalSpy received(&terminations, &TerminationSignals::received);
    // Back to back, before the loop turns: none is lost or merged.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGTERM})
      ASSERT_EQ(::raise(signal), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.count() == 4; }, 10000));
    QList<int> order;
    for (const auto& arguments : received)
      order.append(arguments.at(0).toInt());
    EXPECT_EQ(order, (QList<int>{SIGTERM, SIGINT, SIGHUP, SIGTERM}));
    EXPECT_EQ(seenByEarlierHandler, 0);

    // A second watch in the same process takes nothing over.
    TerminationSignals second;
    EXPECT_FALSE(second.isWatching());
  }
  ASSERT_EQ(::raise(SIGHUP), 0);
  EXPECT_EQ(seenByEarlierHandler, SIGHUP);
  std::signal(SIGHUP, earlier);
}

}  // namespace
}  // namespace velto
