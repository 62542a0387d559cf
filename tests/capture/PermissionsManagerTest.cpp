#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "PublishedProperties.h"
#include "TestSupport.h"
#include "capture/PermissionsManager.h"
#include "core/Log.h"
#include "platform/PermissionProbe.h"

namespace velto {
namespace {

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
  CountingProbe probe;
  Log::Capture log;
  QList<std::pair<QString, QStringList>> launched;
  bool launchSucceeds = true;
  PermissionsManager::Launcher launcher = [this](const QString& program,
                                                 const QStringList& arguments) {
    launched.append({program, arguments});
    return launchSucceeds;
  };
};

TEST_F(PermissionsManagerTest, PublishesOnlyChangesFromTheFirstQueuedCheckOn) {
  PermissionsManager permissions(probe, launcher);
  QSignalSpy accessibility(&permissions, &PermissionsManager::accessibilityPermissionStatusChanged);
  QSignalSpy screen(&permissions, &PermissionsManager::screenRecordingPermissionStatusChanged);
  EXPECT_EQ(permissions.accessibilityPermissionStatus(), PermissionStatus::unknown);
  EXPECT_EQ(permissions.screenRecordingPermissionStatus(), PermissionStatus::unknown);

  test::runQueued();  // the first check
  EXPECT_EQ(permissions.accessibilityPermissionStatus(), PermissionStatus::granted);
  EXPECT_TRUE(permissions.allPermissionsGranted());
  EXPECT_EQ(log.lines(),
            (QStringList{
                "🔐 PermissionsManager: Starting permission monitoring",
                "🔐 PermissionsManager: Accessibility permission status changed to: granted",
                "🔐 PermissionsManager: Screen recording permission status changed to: granted"}));

  const int firstChecks = probe.checks;
  ASSERT_TRUE(QTest::qWaitFor([&] { return probe.checks > firstChecks; }, 10000));  // a quiet tick
  EXPECT_EQ(accessibility.count(), 1);
  EXPECT_EQ(screen.count(), 1);
  EXPECT_EQ(log.lines().size(), 3);

  probe.accessibilityGranted = false;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return permissions.accessibilityPermissionStatus() == PermissionStatus::denied; },
      10000));
  EXPECT_EQ(
      log.lines().last(),
      QStringLiteral("🔐 PermissionsManager: Accessibility permission status changed to: denied"));
  EXPECT_EQ(accessibility.count(), 2);
  EXPECT_EQ(accessibility.last().at(0).value<PermissionStatus>(), PermissionStatus::denied);
  EXPECT_FALSE(permissions.allPermissionsGranted());
}

TEST_F(PermissionsManagerTest, RequestsLookAgainBeforeTheNextPeriodicCheck) {
  probe.screenRecordingGranted = false;
  PermissionsManager permissions(probe, launcher);
  test::runQueued();
  ASSERT_EQ(permissions.screenRecordingPermissionStatus(), PermissionStatus::denied);

  // The request looks again half a second later, before the periodic check (restarted here, so
  // a second away). Timers fire in the order of their deadlines however late the loop gets to
  // them, and each check runs as a queued call: a mark at 0.75 s that queues its count behind
  // the checks already queued sees the request's check and not the periodic one.
  probe.screenRecordingGranted = true;
  permissions.startPermissionMonitoring();
  permissions.requestScreenRecordingPermission();
  const int before = probe.checks;
  std::optional<int> checksBeforeTheMark;
  QObject context;
  QTimer::singleShot(750, Qt::PreciseTimer, &context, [&] {
    QMetaObject::invokeMethod(
        &context, [&] { checksBeforeTheMark = probe.checks - before; }, Qt::QueuedConnection);
  });
  EXPECT_TRUE(log.contains(
      QStringLiteral("🔐 PermissionsManager: Screen recording permission request result: true")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return checksBeforeTheMark.has_value(); }, 10000));
  EXPECT_EQ(checksBeforeTheMark, 1);
  EXPECT_EQ(permissions.screenRecordingPermissionStatus(), PermissionStatus::granted);

  permissions.requestAccessibilityPermission();
  EXPECT_EQ(log.lines().last(),
            QStringLiteral("🔐 PermissionsManager: Requesting accessibility permission"));
}

// A view binds to the statuses: each has a change signal, and in the signal's slot reading the
// property gives the new status. The check is asked for through the meta-object, as a view would.
TEST_F(PermissionsManagerTest, PublishesEachStatusOnceStored) {
  PermissionsManager permissions(probe, launcher);
  test::PublishedProperties watched(permissions);
  test::runQueued();  // the first check: everything granted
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
  EXPECT_EQ(log.lines().last(),
            QStringLiteral("🔐 PermissionsManager: Opening system preferences for accessibility"));
  ASSERT_EQ(launched.size(), 1);
  EXPECT_EQ(launched[0].first, QStringLiteral("gnome-control-center"));

  launchSucceeds = false;
  permissions.openSystemPreferences(PermissionType::screenRecording);
  EXPECT_EQ(
      log.lines().last(),
      QStringLiteral(
          "⚠️ PermissionsManager: No settings application for screenRecording is installed"));
}

}  // namespace
}  // namespace velto
