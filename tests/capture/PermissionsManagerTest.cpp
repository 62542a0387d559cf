#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "FakeScheduler.h"
#include "PublishedProperties.h"
#include "TestSupport.h"
#include "capture/LogLines.h"
#include "capture/PermissionsManager.h"
#include "core/Log.h"
#include "platform/PermissionProbe.h"
#include "platform/sim/SimAccessibilityBus.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

// Answers as told and counts the checks (each check asks about accessibility once).
class CountingProbe final : public PermissionProbe {
 public:
  bool isAccessibilityGranted() override {
    ++checks;
    return accessibilityGranted;
  }
  bool isScreenRecordingGranted() override { return screenRecordingGranted; }

  bool accessibilityGranted = true;
  bool screenRecordingGranted = true;
  int checks = 0;
};

using std::chrono::milliseconds;
constexpr milliseconds kTick = PermissionsManager::kCheckInterval;

class PermissionsManagerTest : public testing::Test {
 protected:
  // The checks' delays pass on the test's clock.
  test::FakeScheduler scheduler;
  CountingProbe probe;
  QObject window;  // a window that shows the statuses
  Log::Capture log;
  QList<std::pair<QString, QStringList>> launched;
  bool launchSucceeds = true;
  PermissionsManager::Launcher launcher = [this](const QString& program,
                                                 const QStringList& arguments) {
    launched.append({program, arguments});
    return launchSucceeds;
  };
};

// Nothing is asked while no window shows the statuses: each check costs round trips to the X
// server, and an idle Velto should not wake up for them.
TEST_F(PermissionsManagerTest, ChecksNothingWhileNoWindowWatches) {
  SimAccessibilityBus bus;
  PermissionsManager permissions(probe, launcher, &bus, scheduler);
  scheduler.advance(2 * kTick);
  EXPECT_EQ(probe.checks, 0);
  EXPECT_EQ(bus.isEnabledCalls, 0);
  EXPECT_FALSE(permissions.isMonitoring());
  EXPECT_EQ(permissions.accessibilityPermissionStatus(), PermissionStatus::unknown);
  EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();

  // Two windows: the checks go on until the last one is gone, closed or destroyed.
  permissions.watch(&window);
  EXPECT_EQ(probe.checks, 1) << "at once, before the window is painted";
  EXPECT_EQ(permissions.accessibilityPermissionStatus(), PermissionStatus::granted);
  permissions.watch(&window);
  {
    QObject other;
    permissions.watch(&other);
    scheduler.runPending();
    EXPECT_EQ(probe.checks, 1) << "once for all the windows";
    EXPECT_EQ(bus.isEnabledCalls, 1);
    permissions.unwatch(&window);
    EXPECT_TRUE(permissions.isMonitoring());
  }
  EXPECT_FALSE(permissions.isMonitoring());
  const int checks = probe.checks;
  scheduler.advance(2 * kTick);
  EXPECT_EQ(probe.checks, checks);
  EXPECT_EQ(scheduler.pendingCount(), 0);

  permissions.watch(&window);
  EXPECT_EQ(probe.checks, checks + 1) << "a window opened again is checked at once";
  scheduler.advance(2 * kTick);
  EXPECT_EQ(probe.checks, checks + 3) << "and then once a second";
}

TEST_F(PermissionsManagerTest, PublishesOnlyChangesFromTheFirstCheckOn) {
  PermissionsManager permissions(probe, launcher, nullptr, scheduler);
  QSignalSpy accessibility(&permissions, &PermissionsManager::accessibilityPermissionStatusChanged);
  QSignalSpy screen(&permissions, &PermissionsManager::screenRecordingPermissionStatusChanged);
  EXPECT_EQ(permissions.accessibilityPermissionStatus(), PermissionStatus::unknown);
  EXPECT_EQ(permissions.screenRecordingPermissionStatus(), PermissionStatus::unknown);

  permissions.watch(&window);  // the first check
  EXPECT_EQ(permissions.accessibilityPermissionStatus(), PermissionStatus::granted);
  EXPECT_EQ(permissions.screenRecordingPermissionStatus(), PermissionStatus::granted);
  EXPECT_TRUE(permissions.allPermissionsGranted());
  EXPECT_EQ(accessibility.count(), 1);
  EXPECT_EQ(screen.count(), 1);

  const int firstChecks = probe.checks;
  scheduler.advance(kTick);  // a quiet tick
  ASSERT_EQ(probe.checks, firstChecks + 1);
  EXPECT_EQ(accessibility.count(), 1);
  EXPECT_EQ(screen.count(), 1);

  probe.accessibilityGranted = false;
  scheduler.advance(kTick - milliseconds(1));
  EXPECT_EQ(permissions.accessibilityPermissionStatus(), PermissionStatus::granted);
  scheduler.advance(milliseconds(1));
  EXPECT_EQ(permissions.accessibilityPermissionStatus(), PermissionStatus::denied);
  EXPECT_EQ(accessibility.count(), 2);
  EXPECT_EQ(accessibility.last().at(0).value<PermissionStatus>(), PermissionStatus::denied);
  EXPECT_FALSE(permissions.allPermissionsGranted());
}

TEST_F(PermissionsManagerTest, RequestsLookAgainBeforeTheNextPeriodicCheck) {
  probe.screenRecordingGranted = false;
  PermissionsManager permissions(probe, launcher, nullptr, scheduler);
  permissions.watch(&window);
  ASSERT_EQ(permissions.screenRecordingPermissionStatus(), PermissionStatus::denied);

  // The request looks again half a second later, before the periodic check (restarted here, so
  // a second away).
  probe.screenRecordingGranted = true;
  permissions.unwatch(&window);
  permissions.watch(&window);  // the window's check, at once
  int before = probe.checks;
  for (const auto request : {&PermissionsManager::requestScreenRecordingPermission,
                             &PermissionsManager::requestAccessibilityPermission}) {
    (permissions.*request)();
    scheduler.advance(PermissionsManager::kRecheckAfterRequest - milliseconds(1));
    EXPECT_EQ(probe.checks, before);
    scheduler.advance(milliseconds(1));
    EXPECT_EQ(probe.checks, before + 1);
    EXPECT_EQ(permissions.screenRecordingPermissionStatus(), PermissionStatus::granted);
    // The periodic check comes a second after the window's, not a second after the request's.
    scheduler.advance(kTick - PermissionsManager::kRecheckAfterRequest);
    EXPECT_EQ(probe.checks, before + 2);
    permissions.unwatch(&window);
    permissions.watch(&window);
    before = probe.checks;
  }
}

// A view binds to the statuses: each has a change signal, and in the signal's slot reading the
// property gives the new status. The check is asked for through the meta-object, as a view would.
TEST_F(PermissionsManagerTest, PublishesEachStatusOnceStored) {
  PermissionsManager permissions(probe, launcher, nullptr, scheduler);
  test::PublishedProperties watched(permissions);
  permissions.updatePermissionStatuses();  // the first check: everything granted
  ASSERT_TRUE(permissions.allPermissionsGranted());
  probe.accessibilityGranted = false;
  ASSERT_TRUE(QMetaObject::invokeMethod(&permissions, "checkPermissions"));
  scheduler.runPending();
  ASSERT_EQ(permissions.accessibilityPermissionStatus(), PermissionStatus::denied);

  EXPECT_TRUE(watched.allNotify());
  EXPECT_TRUE(
      watched.readNewValuesOnNotify({"accessibilityPermissionStatus",
                                     "screenRecordingPermissionStatus", "allPermissionsGranted"}));
}

TEST_F(PermissionsManagerTest, OpensTheDesktopsSettingsWhereThereAreAny) {
  PermissionsManager permissions(probe, launcher, nullptr, scheduler);
  permissions.openSystemPreferences(PermissionType::accessibility);
  ASSERT_EQ(launched.size(), 1);
  EXPECT_EQ(launched[0].first, QStringLiteral("gnome-control-center"));

  launchSucceeds = false;
  permissions.openSystemPreferences(PermissionType::screenRecording);
  EXPECT_EQ(launched.size(), 2);
  EXPECT_TRUE(log.lines().contains(capture_log::noSettingsApplication(u"screenRecording"_s)));
}

// The bus is asked with each check, and its setting is published as a status of its own: the
// permissions and Next's gate (allPermissionsGranted) do not depend on it, and no check ever
// turns it on.
TEST_F(PermissionsManagerTest, FollowsTheAccessibilityBusWithEveryCheck) {
  SimAccessibilityBus bus;
  PermissionsManager permissions(probe, launcher, &bus, scheduler);
  QSignalSpy changes(&permissions, &PermissionsManager::accessibilityBusStatusChanged);
  EXPECT_EQ(permissions.accessibilityBusStatus(), AccessibilityBusStatus::unknown);
  permissions.watch(&window);

  struct Case {
    std::optional<bool> enabled;
    AccessibilityBusStatus status;
  };
  for (const Case c : {Case{false, AccessibilityBusStatus::disabled},
                       Case{std::nullopt, AccessibilityBusStatus::unavailable},
                       Case{true, AccessibilityBusStatus::enabled},
                       Case{false, AccessibilityBusStatus::disabled}}) {
    SCOPED_TRACE(enumName(c.status).toStdString());
    bus.enabled = c.enabled;
    permissions.updatePermissionStatuses();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return permissions.accessibilityBusStatus() == c.status; }, 10000));
    EXPECT_EQ(changes.last().at(0).value<AccessibilityBusStatus>(), c.status);
    EXPECT_TRUE(permissions.allPermissionsGranted());
  }
  EXPECT_EQ(changes.count(), 4);

  // The periodic checks ask again and publish nothing new.
  const int asked = bus.isEnabledCalls;
  scheduler.advance(2 * kTick);
  EXPECT_EQ(bus.isEnabledCalls, asked + 2);
  EXPECT_EQ(changes.count(), 4);
  EXPECT_EQ(bus.enableCalls, 0);
  EXPECT_FALSE(permissions.accessibilityBusEnableRefused());
}

// Without a bus there is nothing to ask: unavailable from the start, and an enable is refused.
TEST_F(PermissionsManagerTest, WithoutABusTheBusIsUnavailable) {
  PermissionsManager permissions(probe, launcher, nullptr, scheduler);
  EXPECT_EQ(permissions.accessibilityBusStatus(), AccessibilityBusStatus::unavailable);
  EXPECT_FALSE(test::await(permissions.enableAccessibilityBus()));
  EXPECT_TRUE(permissions.accessibilityBusEnableRefused());
  EXPECT_EQ(permissions.accessibilityBusStatus(), AccessibilityBusStatus::unavailable);
}

// Enabling is asked for, once per request, and looked at again at once, with no window
// watching: the status follows, even when a question asked before the bus took the setting
// answers "disabled" after it.
TEST_F(PermissionsManagerTest, EnablesTheBusOnRequestAndLooksAgain) {
  SimAccessibilityBus bus;
  PermissionsManager permissions(probe, launcher, &bus, scheduler);
  permissions.updatePermissionStatuses();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return permissions.accessibilityBusStatus() == AccessibilityBusStatus::disabled; },
      10000));

  const int checks = probe.checks;
  bus.hold();
  auto enabling = permissions.enableAccessibilityBus();
  EXPECT_EQ(bus.enableCalls, 1);
  // A second press while the first runs asks nothing more.
  EXPECT_FALSE(test::await(permissions.enableAccessibilityBus()));
  permissions.updatePermissionStatuses();  // asked while the setting is still off
  const int asked = bus.isEnabledCalls;
  bus.release();  // the enable answers first, then the question
  EXPECT_TRUE(test::await(std::move(enabling)));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return permissions.accessibilityBusStatus() == AccessibilityBusStatus::enabled; },
      10000));
  EXPECT_EQ(probe.checks, checks + 1) << "only the check asked for here, no periodic one";
  EXPECT_EQ(bus.isEnabledCalls, asked + 1) << "asked once more after the enable";
  EXPECT_EQ(bus.enableCalls, 1);
  EXPECT_FALSE(permissions.accessibilityBusEnableRefused());
}

// A bus that refuses (or no longer answers) leaves the setting off and the status disabled, and
// the refusal is published until a later request or the bus being enabled.
TEST_F(PermissionsManagerTest, ARefusedEnableLeavesTheBusDisabledAndSaysSo) {
  SimAccessibilityBus bus;
  bus.refusesEnable = true;
  PermissionsManager permissions(probe, launcher, &bus, scheduler);
  test::PublishedProperties watched(permissions);
  permissions.watch(&window);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return permissions.accessibilityBusStatus() == AccessibilityBusStatus::disabled; },
      10000));

  EXPECT_FALSE(test::await(permissions.enableAccessibilityBus()));
  EXPECT_TRUE(permissions.accessibilityBusEnableRefused());
  const int asked = bus.isEnabledCalls;
  scheduler.advance(kTick);
  ASSERT_EQ(bus.isEnabledCalls, asked + 1);
  EXPECT_EQ(permissions.accessibilityBusStatus(), AccessibilityBusStatus::disabled);
  EXPECT_FALSE(bus.enabled.value());
  EXPECT_TRUE(watched.allNotify());
  EXPECT_TRUE(
      watched.readNewValuesOnNotify({"accessibilityBusStatus", "accessibilityBusEnableRefused"}));

  // Enabled from the desktop's own settings meanwhile: the refusal no longer stands.
  bus.enabled = true;
  permissions.updatePermissionStatuses();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return permissions.accessibilityBusStatus() == AccessibilityBusStatus::enabled; },
      10000));
  EXPECT_FALSE(permissions.accessibilityBusEnableRefused());
}

// A bus that is slow to answer is asked one question at a time, however many checks come.
TEST_F(PermissionsManagerTest, ASlowBusIsAskedOnceAtATime) {
  SimAccessibilityBus bus;
  bus.hold();
  PermissionsManager permissions(probe, launcher, &bus, scheduler);
  permissions.watch(&window);  // the first check
  ASSERT_EQ(bus.isEnabledCalls, 1);
  const int checks = probe.checks;
  scheduler.advance(2 * kTick);
  ASSERT_EQ(probe.checks, checks + 2);
  EXPECT_EQ(bus.isEnabledCalls, 1);
  EXPECT_EQ(permissions.accessibilityBusStatus(), AccessibilityBusStatus::unknown);
  bus.release();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return permissions.accessibilityBusStatus() == AccessibilityBusStatus::disabled; },
      10000));
}

}  // namespace
}  // namespace velto
