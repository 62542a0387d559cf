#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "FakeScheduler.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/StateFile.h"
#include "platform/sim/RecordingUrlOpener.h"
#include "updates/LogLines.h"
#include "updates/UpdateManager.h"
#include "updates/sim/FakeUpdateFeed.h"
#include "updates/sim/RecordingUpdateUserDriver.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Answer = UpdateUserDriver::Answer;
using Kind = UpdateAlert::Kind;

AvailableUpdate release(int minor) {
  return {QVersionNumber(1, minor, 0), QUrl(u"https://velto.example/download/1.%1"_s.arg(minor)),
          u"Notes"_s};
}

Result<AvailableUpdate> unreachable() {
  return fail(ConfigurationError{u"No update feed is configured."_s});
}

// The updater of Velto 1.4.0 on a virtual clock: the wall clock is kLaunch plus the fake
// scheduler's time.
class UpdaterTest : public testing::Test {
 protected:
  const QDateTime kLaunch = QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC);

  UpdaterTest()
      : settings(folder.filePath(u"velto.conf"_s)),
        state(folder.filePath(u"state.conf"_s), settings) {}

  Updater::Ports ports() { return {feed, driver, opener, state, scheduler}; }
  Updater::Clock clock() {
    return [this] { return kLaunch.addMSecs(scheduler.now().count()); };
  }
  // The time of the last check as the state keeps it.
  QString lastCheck() const { return state.value(Updater::kLastCheckTimeKey); }
  std::unique_ptr<UpdateManager> launch() {
    return std::make_unique<UpdateManager>(ports(), QVersionNumber(1, 4, 0), clock());
  }
  std::unique_ptr<Updater> manualOnly() {
    auto updater = std::make_unique<Updater>(ports(), QVersionNumber(1, 4, 0), clock());
    updater->start();
    return updater;
  }
  void setLastCheck(const QDateTime& time) {
    state.setValue(Updater::kLastCheckTimeKey, time.toString(Qt::ISODateWithMs));
  }

  QTemporaryDir folder;
  Settings settings;
  StateFile state;
  FakeUpdateFeed feed{release(4)};
  RecordingUpdateUserDriver driver;
  RecordingUrlOpener opener;
  test::FakeScheduler scheduler;
};

TEST_F(UpdaterTest, ManagerTurnsOnDailyChecksAndSaysSo) {
  Log::Capture log;
  const auto manager = launch();
  EXPECT_TRUE(manager->updater().canCheckForUpdates());
  EXPECT_EQ(log.entries().count(updates_log::updaterConfigured(86400s)), 1);
  scheduler.advance(Updater::kLaunchDelay);
  EXPECT_EQ(feed.requestCount(), 1);
  scheduler.advance(24h);
  EXPECT_EQ(feed.requestCount(), 2);
}

// The first automatic check comes 30 s after launch when one is due, else when the last check
// is a day old; each later one a day after the one before.
TEST_F(UpdaterTest, SchedulesAutomaticChecksADayApartButNotBeforeLaunchHasSettled) {
  struct Case {
    const char* name;
    std::optional<std::chrono::milliseconds> lastCheckBeforeLaunch;
    std::chrono::milliseconds firstCheck;
  };
  const Case cases[] = {
      {"never checked", std::nullopt, 30s},
      {"checked 23 h ago", 23h, 1h},
      {"checked 25 h ago", 25h, 30s},
      {"checked 86399 s ago", 86399s, 30s},
      {"checked 1 h in the future (clock set back)", -1h, 24h},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    feed.setAnswer(release(4));
    const int before = feed.requestCount();
    if (c.lastCheckBeforeLaunch) {
      setLastCheck(kLaunch.addMSecs(scheduler.now().count() - c.lastCheckBeforeLaunch->count()));
    } else {
      state.setValue(Updater::kLastCheckTimeKey, QString());
    }
    const auto manager = launch();
    scheduler.advance(c.firstCheck - 1ms);
    EXPECT_EQ(feed.requestCount(), before);
    scheduler.advance(1ms);
    EXPECT_EQ(feed.requestCount(), before + 1);
    EXPECT_EQ(lastCheck(), kLaunch.addMSecs(scheduler.now().count()).toString(Qt::ISODateWithMs));

    scheduler.advance(24h - 1ms);
    EXPECT_EQ(feed.requestCount(), before + 1);
    scheduler.advance(1ms);
    EXPECT_EQ(feed.requestCount(), before + 2);
    EXPECT_TRUE(driver.alerts().isEmpty());  // up to date: an automatic check says nothing
  }
}

// A failed check counts as a check: the next one is a day later, not sooner.
TEST_F(UpdaterTest, FailedCheckMovesTheNextCheckADayOn) {
  setLastCheck(kLaunch.addSecs(-23 * 3600));
  feed.setAnswer(unreachable());
  Log::Capture log;
  const auto manager = launch();
  scheduler.advance(1h);
  ASSERT_EQ(feed.requestCount(), 1);
  EXPECT_EQ(lastCheck(), kLaunch.addSecs(3600).toString(Qt::ISODateWithMs));
  EXPECT_TRUE(driver.alerts().isEmpty());  // an automatic failure is only logged
  EXPECT_TRUE(log.contains(updates_log::checkFailed(u"No update feed is configured."_s)));

  scheduler.advance(24h - 1ms);
  EXPECT_EQ(feed.requestCount(), 1);
  scheduler.advance(1ms);
  EXPECT_EQ(feed.requestCount(), 2);
}

// A check by hand counts too: the automatic one moves to a day after it.
TEST_F(UpdaterTest, ManualCheckMovesTheAutomaticOne) {
  const auto manager = launch();
  scheduler.advance(10s);
  manager->updater().checkForUpdates();
  ASSERT_TRUE(driver.answer(Answer::dismissed));
  scheduler.advance(24h - 1ms);
  EXPECT_EQ(feed.requestCount(), 1);
  scheduler.advance(1ms);
  EXPECT_EQ(feed.requestCount(), 2);
}

// What each kind of check tells the user: a manual one everything, an automatic one only a new
// release, which is offered and never opened (or downloaded) unasked.
TEST_F(UpdaterTest, ManualChecksTellEverythingAutomaticOnesOnlyOfANewRelease) {
  struct Case {
    const char* name;
    bool manual;
    Result<AvailableUpdate> answer;
    std::optional<UpdateAlert> alert;
  };
  const UpdateAlert available{Kind::updateAvailable, u"A new version of Velto is available!"_s,
                              u"Velto 1.5.0 is available — you have 1.4.0."_s, u"Notes"_s};
  const UpdateAlert upToDate{Kind::upToDate,
                             u"You're up to date!"_s,
                             u"Velto 1.4.0 is currently the newest version available."_s,
                             {}};
  const UpdateAlert error{Kind::error,
                          u"Update Error!"_s,
                          u"Velto could not check for updates: No update feed is configured."_s,
                          {}};
  const Case cases[] = {
      {"manual, newer", true, release(5), available},
      {"manual, same", true, release(4), upToDate},
      {"manual, failed", true, unreachable(), error},
      {"automatic, newer", false, release(5), available},
      {"automatic, same", false, release(4), std::nullopt},
      {"automatic, failed", false, unreachable(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingUpdateUserDriver recording;
    feed.setAnswer(c.answer);
    setLastCheck(kLaunch.addMSecs(scheduler.now().count()).addDays(-2));
    UpdateManager manager({feed, recording, opener, state, scheduler}, QVersionNumber(1, 4, 0),
                          clock());
    if (c.manual) {
      manager.updater().checkForUpdates();
    } else {
      scheduler.advance(30s);
    }
    ASSERT_EQ(recording.alerts().size(), c.alert ? 1 : 0);
    if (c.alert) {
      EXPECT_EQ(recording.alerts().first(), *c.alert);
    }
    EXPECT_TRUE(opener.requestedUrls().isEmpty());
    recording.answer(Answer::dismissed);
    EXPECT_TRUE(manager.updater().canCheckForUpdates());
  }
}

// An automatic check's alert comes unasked and waits for the user, who may not have seen it:
// checking by hand brings it forward, and no other check runs until it is closed.
TEST_F(UpdaterTest, AnAutomaticChecksAlertWaitsForTheUser) {
  feed.setAnswer(release(5));
  const auto manager = launch();
  scheduler.advance(30s);
  ASSERT_EQ(driver.openCount(), 1);
  EXPECT_EQ(driver.asked(), QList<bool>{false}) << "it leaves the keys where the user types";
  EXPECT_TRUE(manager->updater().canCheckForUpdates());
  manager->updater().checkForUpdates();
  EXPECT_EQ(driver.broughtForward(), 1);
  scheduler.advance(48h);
  EXPECT_EQ(feed.requestCount(), 1);
  EXPECT_EQ(driver.openCount(), 1);
  driver.answer(Answer::dismissed);
  scheduler.advance(24h);
  EXPECT_EQ(feed.requestCount(), 2);
}

// A check asked for shows its alert with the keys. "Download" opens the release's page in the
// browser; "Later" opens nothing. Until the alert is answered no other check starts: checking again
// brings the alert forward (it may have opened behind another window, where the user never saw it).
TEST_F(UpdaterTest, DownloadOpensTheReleasePageAndCheckingAgainBringsTheAlertForward) {
  feed.setAnswer(release(5));
  const auto updater = manualOnly();
  QSignalSpy canCheck(updater.get(), &Updater::canCheckForUpdatesChanged);

  updater->checkForUpdates();
  ASSERT_EQ(driver.openCount(), 1);
  EXPECT_EQ(driver.asked(), QList<bool>{true}) << "the alert of a check asked for takes the keys";
  EXPECT_TRUE(updater->canCheckForUpdates()) << "the menu item stays there to bring it forward";
  EXPECT_EQ(driver.broughtForward(), 0);
  updater->checkForUpdates();
  EXPECT_EQ(feed.requestCount(), 1);
  EXPECT_EQ(driver.openCount(), 1);
  EXPECT_EQ(driver.broughtForward(), 1);
  driver.answer(Answer::download);
  EXPECT_EQ(opener.requestedUrls(), QList<QUrl>{QUrl(u"https://velto.example/download/1.5"_s)});
  EXPECT_TRUE(updater->canCheckForUpdates());
  EXPECT_EQ(canCheck.size(), 2);

  updater->checkForUpdates();
  driver.answer(Answer::dismissed);
  EXPECT_EQ(opener.requestedUrls().size(), 1);

  // A browser that cannot be asked is logged; the updater can check again.
  opener.setRefusing(true);
  Log::Capture log;
  updater->checkForUpdates();
  driver.answer(Answer::download);
  EXPECT_TRUE(log.contains(updates_log::downloadPageNotOpened(u"https://velto.example"_s)));
  EXPECT_TRUE(updater->canCheckForUpdates());
}

// Nothing can be checked before the updater has started, and nothing while a check runs.
TEST_F(UpdaterTest, CannotCheckBeforeStartOrWhileACheckRuns) {
  Updater updater(ports(), QVersionNumber(1, 4, 0), clock());
  EXPECT_FALSE(updater.canCheckForUpdates());
  updater.checkForUpdates();
  EXPECT_EQ(feed.requestCount(), 0);

  updater.start();
  feed.hold();
  updater.checkForUpdates();
  EXPECT_FALSE(updater.canCheckForUpdates());
  feed.release();  // the check resumes on a later turn of the event loop
  ASSERT_TRUE(QTest::qWaitFor([this] { return driver.openCount() == 1; }, 10000));
  driver.answer(Answer::dismissed);
  EXPECT_TRUE(updater.canCheckForUpdates());
}

}  // namespace
}  // namespace velto
