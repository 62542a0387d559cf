#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "capture/PermissionsManager.h"
#include "core/Log.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/SimDesktop.h"

namespace velto {
namespace {

class PermissionsManagerTest : public testing::Test {
 protected:
  MemoryClipboard clipboard;
  SimDesktop desktop{clipboard};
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
  PermissionsManager permissions(desktop, launcher);
  QSignalSpy accessibility(&permissions, &PermissionsManager::accessibilityPermissionStatusChanged);
  QSignalSpy screen(&permissions, &PermissionsManager::screenRecordingPermissionStatusChanged);
  EXPECT_EQ(permissions.accessibilityPermissionStatus(), PermissionStatus::unknown);
  EXPECT_EQ(permissions.screenRecordingPermissionStatus(), PermissionStatus::unknown);

  QTest::qWait(50);  // the queued first check
  EXPECT_EQ(permissions.accessibilityPermissionStatus(), PermissionStatus::granted);
  EXPECT_TRUE(permissions.allPermissionsGranted());
  EXPECT_EQ(log.lines(),
            (QStringList{
                "🔐 PermissionsManager: Starting permission monitoring",
                "🔐 PermissionsManager: Accessibility permission status changed to: granted",
                "🔐 PermissionsManager: Screen recording permission status changed to: granted"}));

  QTest::qWait(1200);  // a quiet tick
  EXPECT_EQ(accessibility.count(), 1);
  EXPECT_EQ(screen.count(), 1);
  EXPECT_EQ(log.lines().size(), 3);

  desktop.accessibilityGranted = false;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return permissions.accessibilityPermissionStatus() == PermissionStatus::denied; },
      2000));
  EXPECT_EQ(
      log.lines().last(),
      QStringLiteral("🔐 PermissionsManager: Accessibility permission status changed to: denied"));
  EXPECT_EQ(accessibility.count(), 2);
  EXPECT_EQ(accessibility.last().at(0).value<PermissionStatus>(), PermissionStatus::denied);
  EXPECT_FALSE(permissions.allPermissionsGranted());
}

TEST_F(PermissionsManagerTest, RequestsLookAgainHalfASecondLater) {
  desktop.screenRecordingGranted = false;
  PermissionsManager permissions(desktop, launcher);
  QTest::qWait(50);
  ASSERT_EQ(permissions.screenRecordingPermissionStatus(), PermissionStatus::denied);

  desktop.screenRecordingGranted = true;
  permissions.requestScreenRecordingPermission();
  EXPECT_TRUE(log.contains(
      QStringLiteral("🔐 PermissionsManager: Screen recording permission request result: true")));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return permissions.screenRecordingPermissionStatus() == PermissionStatus::granted; },
      900));

  permissions.requestAccessibilityPermission();
  EXPECT_EQ(log.lines().last(),
            QStringLiteral("🔐 PermissionsManager: Requesting accessibility permission"));
}

TEST_F(PermissionsManagerTest, OpensTheDesktopsSettingsWhereThereAreAny) {
  PermissionsManager permissions(desktop, launcher);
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
