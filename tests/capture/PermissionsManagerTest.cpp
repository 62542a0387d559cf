#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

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

class PermissionsManagerTest : public testing::Test {
 protected:
  // Spins the event loop past two periods of the checks: timers fire in the order of their
  // deadlines, so a periodic check due meanwhile has run by then.
  static void idlePastTwoChecks() {
    bool passed = false;
    QObject context;
    QTimer::singleShot(2 * PermissionsManager::kCheckIntervalMs + 100, &context,
                       [&] { passed = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return passed; }, 10000));
    test::runQueued();
  }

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
  PermissionsManager permissions(probe, launcher, &bus);
  ASSERT_NO_FATAL_FAILURE(idlePastTwoChecks());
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
    test::runQueued();
    EXPECT_EQ(probe.checks, 1) << "once for all the windows";
    EXPECT_EQ(bus.isEnabledCalls, 1);
    permissions.unwatch(&window);
    EXPECT_TRUE(permissions.isMonitoring());
  }
  EXPECT_FALSE(permissions.isMonitoring());
  const int checks = probe.checks;
  ASSERT_NO_FATAL_FAILURE(idlePastTwoChecks());
  EXPECT_EQ(probe.checks, checks);

  permissions.watch(&window);
  test::runQueued();
  EXPECT_EQ(probe.checks, checks + 1) << "a window opened again is checked at once";
}

TEST_F(PermissionsManagerTest, PublishesOnlyChangesFromTheFirstCheckOn) {
  PermissionsManager permissions(probe, launcher);
  QSignalSpy accessibility(&permissions, &PermissionsManager::accessibilityPermissionStatusChanged);
  QSignalSpy screen(&permissions, &PermissionsManager::screenRecordingPermissionStatusChanged);
  EXPECT_EQ(permissions.accessibilityPermissionStatus(), PermissionStatus::unknown);
  EXPECT_EQ(permissions.screenRecordingPermissionStatus(), PermissionStatus::unknown);

  permissions.watch(&window);
  test::runQueued();  // the first check
  EXPECT_EQ(permissions.accessibilityPermissionStatus(), PermissionStatus::granted);
  EXPECT_EQ(permissions.screenRecordingPermissionStatus(), PermissionStatus::granted);
  EXPECT_TRUE(permissions.allPermissionsGranted());
  EXPECT_EQ(accessibility.count(), 1);
  EXPECT_EQ(screen.count(), 1);

  const int firstChecks = probe.checks;
  ASSERT_TRUE(QTest::qWaitFor([&] { return probe.checks > firstChecks; }, 10000));  // a quiet tick
  EXPECT_EQ(accessibility.count(), 1);
  EXPECT_EQ(screen.count(), 1);

  probe.accessibilityGranted = false;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return permissions.accessibilityPermissionStatus() == PermissionStatus::denied; },
      10000));
  EXPECT_EQ(accessibility.count(), 2);
  EXPECT_EQ(accessibility.last().at(0).value<PermissionStatus>(), PermissionStatus::denied);
  EXPECT_FALSE(permissions.allPermissionsGranted());
}

TEST_F(PermissionsManagerTest, RequestsLookAgainBeforeTheNextPeriodicCheck) {
  probe.screenRecordingGranted = false;
  PermissionsManager permissions(probe, launcher);
  permissions.watch(&window);
  test::runQueued();
  ASSERT_EQ(permissions.screenRecordingPermissionStatus(), PermissionStatus::denied);

  // The request looks again half a second later, before the periodic check (restarted here, so
  // a second away). Timers fire in the order of their deadlines however late the loop gets to
  // them, and each check runs as a queued call: a mark at 0.75 s that queues its count behind
  // the checks already queued sees the request's check and not the periodic one.
  probe.screenRecordingGranted = true;
  permissions.unwatch(&window);
  permissions.watch(&window);  // the window's check, at once
  permissions.requestScreenRecordingPermission();
  const int before = probe.checks;
  std::optional<int> checksBeforeTheMark;
  QObject context;
  QTimer::singleShot(750, Qt::PreciseTimer, &context, [&] {
    QMetaObject::invokeMethod(
        &context, [&] { checksBeforeTheMark = probe.checks - before; }, Qt::QueuedConnection);
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return checksBeforeTheMark.has_value(); }, 10000));
  EXPECT_EQ(checksBeforeTheMark, 1);
  EXPECT_EQ(permissions.screenRecordingPermissionStatus(), PermissionStatus::granted);

  permissions.requestAccessibilityPermission();
  EXPECT_EQ(log.lines().last(), capture_log::requestingAccessibility());
}

// A view binds to the statuses: each has a change signal, and in the signal's slot reading the
// property gives the new status. The check is asked for through the meta-object, as a view would.
TEST_F(PermissionsManagerTest, PublishesEachStatusOnceStored) {
  PermissionsManager permissions(probe, launcher);
  test::PublishedProperties watched(permissions);
  permissions.updatePermissionStatuses();  // the first check: everything granted
  ASSERT_TRUE(permissions.allPermissionsGranted());
  probe.accessibilityGranted = false;
  ASSERT_TRUE(QMetaObject::invokeMethod(&permissions, "checkPermissions"));
  test::runQueued();
  ASSERT_EQ(permissions.accessibilityPermissionStatus(), PermissionStatus::denied);

  EXPECT_TRUE(watched.allNotify());
  EXPECT_TRUE(
      watched.readNewValuesOnNotify({"accessibilityPermissionStatus",
                                     "screenRecordingPermissionStatus", "allPermissionsGranted"}));
}

TEST_F(PermissionsManagerTest, OpensTheDesktopsSettingsWhereThereAreAny) {
  PermissionsManager permissions(probe, launcher);
  permissions.openSystemPreferences(PermissionType::accessibility);
  ASSERT_EQ(launched.size(), 1);
  EXPECT_EQ(launched[0].first, QStringLiteral("gnome-control-center"));

  launchSucceeds = false;
  permissions.openSystemPreferences(PermissionType::screenRecording);
  EXPECT_EQ(log.lines().last(), capture_log::noSettingsApplication(u"screenRecording"_s));
}

// The bus is asked with each check, and its setting is published as a status of its own: the
// permissions and Next's gate (allPermissionsGranted) do not depend on it, and no check ever
// turns it on.
TEST_F(PermissionsManagerTest, FollowsTheAccessibilityBusWithEveryCheck) {
  SimAccessibilityBus bus;
  PermissionsManager permissions(probe, launcher, &bus);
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
    EXPECT_EQ(log.lines().last(), capture_log::busStatusChanged(enumName(c.status)));
    EXPECT_TRUE(permissions.allPermissionsGranted());
  }
  EXPECT_EQ(changes.count(), 4);

  // The periodic checks ask again and publish nothing new.
  const int asked = bus.isEnabledCalls;
  ASSERT_TRUE(QTest::qWaitFor([&] { return bus.isEnabledCalls > asked + 1; }, 10000));
  test::runQueued();
  EXPECT_EQ(changes.count(), 4);
  EXPECT_EQ(bus.enableCalls, 0);
  EXPECT_FALSE(permissions.accessibilityBusEnableRefused());
}

// Without a bus there is nothing to ask: unavailable from the start, and an enable is refused.
TEST_F(PermissionsManagerTest, WithoutABusTheBusIsUnavailable) {
  PermissionsManager permissions(probe, launcher);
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
  PermissionsManager permissions(probe, launcher, &bus);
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
  const QStringList lines = log.lines();
  EXPECT_TRUE(lines.contains(capture_log::enablingBus()));
  EXPECT_TRUE(lines.contains(capture_log::busEnabled()));
}

// A bus that refuses (or no longer answers) leaves the setting off and the status disabled, and
// the refusal is published until a later request or the bus being enabled.
TEST_F(PermissionsManagerTest, ARefusedEnableLeavesTheBusDisabledAndSaysSo) {
  SimAccessibilityBus bus;
  bus.refusesEnable = true;
  PermissionsManager permissions(probe, launcher, &bus);
  test::PublishedProperties watched(permissions);
  permissions.watch(&window);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return permissions.accessibilityBusStatus() == AccessibilityBusStatus::disabled; },
      10000));

  EXPECT_FALSE(test::await(permissions.enableAccessibilityBus()));
  EXPECT_TRUE(permissions.accessibilityBusEnableRefused());
  const int asked = bus.isEnabledCalls;
  ASSERT_TRUE(QTest::qWaitFor([&] { return bus.isEnabledCalls > asked; }, 10000));
  test::runQueued();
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
  PermissionsManager permissions(probe, launcher, &bus);
  permissions.watch(&window);
  test::runQueued();  // the first check
  ASSERT_EQ(bus.isEnabledCalls, 1);
  const int checks = probe.checks;
  ASSERT_TRUE(QTest::qWaitFor([&] { return probe.checks > checks + 1; }, 10000));
  EXPECT_EQ(bus.isEnabledCalls, 1);
  EXPECT_EQ(permissions.accessibilityBusStatus(), AccessibilityBusStatus::unknown);
  bus.release();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return permissions.accessibilityBusStatus() == AccessibilityBusStatus::disabled; },
      10000));
}

}  // namespace
}  // namespace velto
