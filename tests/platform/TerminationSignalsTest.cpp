// The termination signals reach the event loop through the pipe, each in the order it came, and
// their earlier handlers are back once the watch goes; on the way out they are ignored.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTest>
#include <csignal>

#include "platform/x11/TerminationSignals.h"

namespace velto {
namespace {

int seenByEarlierHandler = 0;

// Whether the event loop has polled its file descriptors since now: a pipe of the test's own is
// written and its notifier awaited. A signal's byte written before is handled in the same poll.
bool loopPolledItsPipes() {
  int ends[2];
  if (::pipe(ends) != 0) return false;
  bool polled = false;
  {
    QSocketNotifier readable(ends[0], QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, [&polled] { polled = true; });
    polled = ::write(ends[1], "x", 1) == 1 && QTest::qWaitFor([&polled] { return polled; }, 10000);
  }
  ::close(ends[0]);
  ::close(ends[1]);
  return polled;
}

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

// On the way out (the event loop has ended) every signal is ignored, also once the watch is gone:
// none ends the teardown.
TEST(TerminationSignalsTest, OnTheWayOutTheSignalsAreIgnored) {
  const auto earlier = std::signal(SIGHUP, [](int signal) { seenByEarlierHandler = signal; });
  seenByEarlierHandler = 0;
  {
    TerminationSignals terminations;
    ASSERT_TRUE(terminations.isWatching());
    terminations.ignoreFromNowOn();
    QSignalSpy received(&terminations, &TerminationSignals::received);
    ASSERT_EQ(::raise(SIGHUP), 0);
    ASSERT_TRUE(loopPolledItsPipes());
    EXPECT_EQ(received.count(), 0);
  }
  // Still here: each of them is ignored, not the earlier handler's, not the default (an end).
  for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    ASSERT_EQ(::raise(signal), 0);
  EXPECT_EQ(seenByEarlierHandler, 0);
  std::signal(SIGHUP, earlier);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace
}  // namespace velto
