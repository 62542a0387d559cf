#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace velto {

class PermissionProbe;

// Watches what the desktop allows Velto: driving other applications (accessibility) and reading
// the screen (screen recording). It checks once a second and publishes a status only when it
// changes.
class PermissionsManager : public QObject {
  Q_OBJECT
  Q_PROPERTY(velto::PermissionsManager::PermissionStatus accessibilityPermissionStatus READ
                 accessibilityPermissionStatus NOTIFY accessibilityPermissionStatusChanged)
  Q_PROPERTY(velto::PermissionsManager::PermissionStatus screenRecordingPermissionStatus READ
                 screenRecordingPermissionStatus NOTIFY screenRecordingPermissionStatusChanged)
  Q_PROPERTY(
      bool allPermissionsGranted READ allPermissionsGranted NOTIFY allPermissionsGrantedChanged)

 public:
  // Declared here for the meta-object; the namespace names them too (below).
  enum class PermissionStatus { granted, denied, unknown };
  Q_ENUM(PermissionStatus)
  enum class PermissionType { accessibility, screenRecording };
  Q_ENUM(PermissionType)

  // Starts a program detached; false when it cannot be started.
  using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

  explicit PermissionsManager(PermissionProbe& probe, Launcher launcher = {});
  ~PermissionsManager() override;

  PermissionStatus accessibilityPermissionStatus() const { return accessibility_; }
  PermissionStatus screenRecordingPermissionStatus() const { return screenRecording_; }
  bool allPermissionsGranted() const;

  Q_INVOKABLE void requestAccessibilityPermission();
  Q_INVOKABLE void requestScreenRecordingPermission();
  void startPermissionMonitoring();
  // Looks again on the next turn of the event loop.
  Q_INVOKABLE void checkPermissions();
  void updatePermissionStatuses();
  // Opens the desktop's own settings for the permission where one is installed.
  Q_INVOKABLE void openSystemPreferences(velto::PermissionsManager::PermissionType type);

  static constexpr int kCheckIntervalMs = 1000;

 signals:
  void accessibilityPermissionStatusChanged(velto::PermissionsManager::PermissionStatus status);
  void screenRecordingPermissionStatusChanged(velto::PermissionsManager::PermissionStatus status);
  // After both statuses of a check are stored, when the two together changed.
  void allPermissionsGrantedChanged(bool allPermissionsGranted);

 private:
  PermissionProbe& probe_;
  Launcher launcher_;
  PermissionStatus accessibility_ = PermissionStatus::unknown;
  PermissionStatus screenRecording_ = PermissionStatus::unknown;
  QTimer timer_;
};

using PermissionStatus = PermissionsManager::PermissionStatus;
using PermissionType = PermissionsManager::PermissionType;

QString caseName(PermissionStatus status);
QString caseName(PermissionType type);

}  // namespace velto
