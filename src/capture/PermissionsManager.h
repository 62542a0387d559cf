#pragma once

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

#include "core/EnumName.h"
#include "core/Scheduler.h"

namespace velto {

class AccessibilityBus;
class PermissionProbe;

// Watches what the desktop allows Velto: driving other applications (accessibility) and reading
// the screen (screen recording), for the windows that show it. It checks while one of them is
// open, at once and then once a second, and publishes a status only when it changes; with none
// open it asks nothing (each check costs round trips to the X server, and the hot key asks the
// desktop itself). With the two it follows whether the desktop's accessibility bus asks
// applications to expose their text fields: not a permission (the capture works without it, pasting
// a marker), and never turned on unless the user asks, since it changes the user's desktop
// settings.
class PermissionsManager : public QObject {
  Q_OBJECT
  Q_PROPERTY(velto::PermissionsManager::PermissionStatus accessibilityPermissionStatus READ
                 accessibilityPermissionStatus NOTIFY accessibilityPermissionStatusChanged)
  Q_PROPERTY(velto::PermissionsManager::PermissionStatus screenRecordingPermissionStatus READ
                 screenRecordingPermissionStatus NOTIFY screenRecordingPermissionStatusChanged)
  Q_PROPERTY(
      bool allPermissionsGranted READ allPermissionsGranted NOTIFY allPermissionsGrantedChanged)
  Q_PROPERTY(velto::PermissionsManager::AccessibilityBusStatus accessibilityBusStatus READ
                 accessibilityBusStatus NOTIFY accessibilityBusStatusChanged)
  Q_PROPERTY(bool accessibilityBusEnableRefused READ accessibilityBusEnableRefused NOTIFY
                 accessibilityBusEnableRefusedChanged)

 public:
  // Declared here for the meta-object; the namespace names them too (below). Log lines show
  // them by their enumerators' names (enumName).
  enum class PermissionStatus { granted, denied, unknown };
  Q_ENUM(PermissionStatus)
  enum class PermissionType { accessibility, screenRecording };
  Q_ENUM(PermissionType)
  // Whether applications started from now on expose their text fields on the accessibility bus;
  // unavailable when no bus answers, unknown before its first answer.
  enum class AccessibilityBusStatus { enabled, disabled, unavailable, unknown };
  Q_ENUM(AccessibilityBusStatus)

  // Starts a program detached; false when it cannot be started.
  using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

  // Without a bus, the bus is unavailable. The checks' delays go through the scheduler.
  explicit PermissionsManager(PermissionProbe& probe, Launcher launcher = {},
                              AccessibilityBus* accessibilityBus = nullptr,
                              Scheduler& scheduler = QtScheduler::shared());
  ~PermissionsManager() override;

  PermissionStatus accessibilityPermissionStatus() const { return accessibility_; }
  PermissionStatus screenRecordingPermissionStatus() const { return screenRecording_; }
  bool allPermissionsGranted() const;
  AccessibilityBusStatus accessibilityBusStatus() const { return accessibilityBus_; }
  // The last request to enable the bus was refused (or not answered); cleared by the next request
  // and once the bus is enabled.
  bool accessibilityBusEnableRefused() const { return enableRefused_; }

  Q_INVOKABLE void requestAccessibilityPermission();
  Q_INVOKABLE void requestScreenRecordingPermission();
  // A window that shows the statuses is open (`watcher`, until it is destroyed or unwatched):
  // checks now and then once a second while any is. Watching twice counts once.
  void watch(QObject* watcher);
  void unwatch(QObject* watcher);
  bool isMonitoring() const { return monitoring_ != nullptr; }
  // Looks again on the next turn of the event loop.
  Q_INVOKABLE void checkPermissions();
  void updatePermissionStatuses();
  // Opens the desktop's own settings for the permission where one is installed.
  Q_INVOKABLE void openSystemPreferences(velto::PermissionsManager::PermissionType type);
  // Asks the bus to have applications expose their fields (a desktop setting that stays), then
  // looks again; true when the bus took it. A request while one runs is dropped (false).
  QCoro::Task<bool> enableAccessibilityBus();

  static constexpr std::chrono::milliseconds kCheckInterval{1000};
  // A request looks again this long after it was made.
  static constexpr std::chrono::milliseconds kRecheckAfterRequest{500};

 signals:
  void accessibilityPermissionStatusChanged(velto::PermissionsManager::PermissionStatus status);
  void screenRecordingPermissionStatusChanged(velto::PermissionsManager::PermissionStatus status);
  // After both statuses of a check are stored, when the two together changed.
  void allPermissionsGrantedChanged(bool allPermissionsGranted);
  void accessibilityBusStatusChanged(
      velto::PermissionsManager::AccessibilityBusStatus accessibilityBusStatus);
  void accessibilityBusEnableRefusedChanged(bool accessibilityBusEnableRefused);

 private:
  // Asks the bus whether it is enabled; one question at a time, and a check asked for meanwhile
  // runs once the answer is in.
  QCoro::Task<> checkAccessibilityBus();
  void setAccessibilityBusStatus(AccessibilityBusStatus status);
  void setEnableRefused(bool refused);
  // The next periodic check, kCheckInterval from now, while monitoring.
  void scheduleTick();

  PermissionProbe& probe_;
  Launcher launcher_;
  AccessibilityBus* bus_;
  PermissionStatus accessibility_ = PermissionStatus::unknown;
  PermissionStatus screenRecording_ = PermissionStatus::unknown;
  AccessibilityBusStatus accessibilityBus_ = AccessibilityBusStatus::unknown;
  bool enableRefused_ = false;
  bool busCheckRunning_ = false;
  bool busCheckAgain_ = false;
  bool enabling_ = false;
  QSet<QObject*> watchers_;
  Scheduler& scheduler_;
  // While a window watches: the context of the periodic checks, which are dropped with it.
  std::unique_ptr<QObject> monitoring_;
};

using PermissionStatus = PermissionsManager::PermissionStatus;
using PermissionType = PermissionsManager::PermissionType;
using AccessibilityBusStatus = PermissionsManager::AccessibilityBusStatus;

}  // namespace velto
