#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringList>
#include <QTest>
#include <memory>

#include "FakeScheduler.h"
#include "TestSupport.h"
#include "core/Scheduler.h"

namespace velto {
namespace {

using namespace std::chrono_literals;

// Each run as "name@time on the fake clock".
struct Journal {
  test::FakeScheduler& scheduler;
  QStringList entries;

  std::function<void()> note(const QString& name) {
    return
        [this, name] { entries << QStringLiteral("%1@%2").arg(name).arg(scheduler.now().count()); };
  }
};

TEST(FakeScheduler, RunsDueWorkInTimeOrderThenPostingOrderAtItsOwnTime) {
  test::FakeScheduler scheduler;
  QObject context;
  Journal journal{scheduler, {}};

  scheduler.postDelayed(&context, 30ms, journal.note(QStringLiteral("c")));
  scheduler.postDelayed(&context, 10ms, journal.note(QStringLiteral("a")));
  scheduler.post(&context, journal.note(QStringLiteral("now")));
  scheduler.postDelayed(&context, 10ms, journal.note(QStringLiteral("b")));
  scheduler.postDelayed(&context, 31ms, journal.note(QStringLiteral("late")));
  EXPECT_TRUE(journal.entries.isEmpty()) << "posting never runs work in place";

  scheduler.runPending();
  EXPECT_EQ(journal.entries, QStringList{QStringLiteral("now@0")});

  scheduler.advance(9ms);
  EXPECT_EQ(journal.entries.size(), 1) << "nothing is due before 10 ms";

  scheduler.advance(21ms);
  EXPECT_EQ(journal.entries, (QStringList{QStringLiteral("now@0"), QStringLiteral("a@10"),
                                          QStringLiteral("b@10"), QStringLiteral("c@30")}));
  EXPECT_EQ(scheduler.now(), 30ms);
  EXPECT_EQ(scheduler.pendingCount(), 1);

  scheduler.advance(1ms);
  EXPECT_EQ(journal.entries.last(), QStringLiteral("late@31"));
  EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST(FakeScheduler, WorkPostedByWorkRunsInTheSameAdvanceWhenItFallsDue) {
  test::FakeScheduler scheduler;
  QObject context;
  Journal journal{scheduler, {}};

  scheduler.postDelayed(&context, 10ms, [&] {
    journal.note(QStringLiteral("outer"))();
    // Due at 10 ms, like "tie" posted earlier: runs after it.
    scheduler.post(&context, journal.note(QStringLiteral("posted")));
    // Due at 15 ms, before "between" at 20 ms.
    scheduler.postDelayed(&context, 5ms, [&] {
      journal.note(QStringLiteral("nested"))();
      scheduler.postDelayed(&context, 3ms, journal.note(QStringLiteral("deeper")));
    });
    // Due at 60 ms, after this advance.
    scheduler.postDelayed(&context, 50ms, journal.note(QStringLiteral("beyond")));
  });
  scheduler.postDelayed(&context, 10ms, journal.note(QStringLiteral("tie")));
  scheduler.postDelayed(&context, 20ms, journal.note(QStringLiteral("between")));

  scheduler.advance(40ms);
  EXPECT_EQ(journal.entries,
            (QStringList{QStringLiteral("outer@10"), QStringLiteral("tie@10"),
                         QStringLiteral("posted@10"), QStringLiteral("nested@15"),
                         QStringLiteral("deeper@18"), QStringLiteral("between@20")}));
  EXPECT_EQ(scheduler.now(), 40ms);

  scheduler.advance(20ms);
  EXPECT_EQ(journal.entries.last(), QStringLiteral("beyond@60"));
}

TEST(FakeScheduler, DropsWorkWhoseContextIsGone) {
  test::FakeScheduler scheduler;
  QObject keeper;
  auto gone = std::make_unique<QObject>();
  auto goneMidway = std::make_unique<QObject>();
  QStringList ran;

  scheduler.post(gone.get(), [&] { ran << QStringLiteral("gone"); });
  scheduler.postDelayed(&keeper, 5ms, [&] {
    ran << QStringLiteral("keeper");
    goneMidway.reset();  // destroyed by earlier work of the same advance
  });
  scheduler.postDelayed(goneMidway.get(), 5ms, [&] { ran << QStringLiteral("goneMidway"); });
  scheduler.postDelayed(&keeper, 6ms, [&] { ran << QStringLiteral("after"); });
  gone.reset();
  EXPECT_EQ(scheduler.pendingCount(), 3);

  scheduler.advance(10ms);
  EXPECT_EQ(ran, (QStringList{QStringLiteral("keeper"), QStringLiteral("after")}));
  EXPECT_EQ(scheduler.pendingCount(), 0);
}

// A coroutine's pause resumes at its time on the scheduler's clock, never in place.
TEST(FakeScheduler, ACoroutinesPauseEndsWhenItsTimeComes) {
  test::FakeScheduler scheduler;
  QStringList steps;
  const auto pauses = [&]() -> QCoro::Task<> {
    co_await scheduler.delay(0ms);
    steps << QStringLiteral("0@%1").arg(scheduler.now().count());
    co_await scheduler.delay(50ms);
    steps << QStringLiteral("50@%1").arg(scheduler.now().count());
  };
  auto running = pauses();
  EXPECT_TRUE(steps.isEmpty());
  scheduler.advance(49ms);
  EXPECT_EQ(steps, QStringList{QStringLiteral("0@0")});
  scheduler.advance(1ms);
  EXPECT_EQ(steps, (QStringList{QStringLiteral("0@0"), QStringLiteral("50@50")}));
  EXPECT_TRUE(running.isReady());
}

TEST(QtScheduler, RunsWorkOnLaterTurnsOfTheEventLoop) {
  QtScheduler& scheduler = QtScheduler::shared();
  QObject context;
  QStringList ran;

  QElapsedTimer clock;
  clock.start();
  qint64 delayedAfter = -1;
  scheduler.postDelayed(&context, 200ms, [&] {
    ran << QStringLiteral("delayed");
    delayedAfter = clock.elapsed();
  });
  scheduler.post(&context, [&] { ran << QStringLiteral("posted"); });
  EXPECT_TRUE(ran.isEmpty()) << "posting never runs work in place";

  test::runQueued();
  EXPECT_EQ(ran, QStringList{QStringLiteral("posted")});

  EXPECT_TRUE(QTest::qWaitFor([&] { return ran.size() == 2; }, 30'000));
  EXPECT_EQ(ran.last(), QStringLiteral("delayed"));
  // It waited for its delay (a little slack for the timer's rounding).
  EXPECT_GE(delayedAfter, 190);
}

TEST(QtScheduler, DropsWorkWhoseContextIsGone) {
  QtScheduler& scheduler = QtScheduler::shared();
  QObject keeper;
  auto gone = std::make_unique<QObject>();
  QStringList ran;

  scheduler.post(gone.get(), [&] { ran << QStringLiteral("posted"); });
  scheduler.postDelayed(gone.get(), 10ms, [&] { ran << QStringLiteral("delayed"); });
  // Due after both: once it has run, so would they have.
  scheduler.postDelayed(&keeper, 50ms, [&] { ran << QStringLiteral("keeper"); });
  gone.reset();

  EXPECT_TRUE(QTest::qWaitFor([&] { return !ran.isEmpty(); }, 30'000));
  EXPECT_EQ(ran, QStringList{QStringLiteral("keeper")});
}

}  // namespace
}  // namespace velto
