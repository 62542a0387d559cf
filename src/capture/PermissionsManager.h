#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace velto {

class PermissionProbe;

enum class PermissionStatus { granted, denied, unknown };
enum class PermissionType { accessibility, screenRecording };

QString caseName(PermissionStatus status);
QString caseName(PermissionType type);

// Watches what the desktop allows Velto: driving other applications (accessibility) and reading
// the screen (screen recording). It checks once a second and publishes a status only when it
// changes.
class PermissionsManager : public QObject {
  Q_OBJECT

 public:
  // Starts a program detached; false when it cannot be started.
  using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

  explicit PermissionsManager(PermissionProbe& probe, Launcher launcher = {});
  ~PermissionsManager() override;

  PermissionStatus accessibilityPermissionStatus() const { return accessibility_; }
  PermissionStatus screenRecordingPermissionStatus() const { return screenRecording_; }
  bool allPermissionsGranted() const;

  void requestAccessibilityPermission();
  void requestScreenRecordingPermission();
  void startPermissionMonitoring();
  void checkPermissions();
  void updatePermissionStatuses();
  // Opens the desktop's own settings for the permission where one is installed.
  void openSystemPreferences(PermissionType type);

  static constexpr int kCheckIntervalMs = 1000;

 signals:
  void accessibilityPermissionStatusChanged(velto::PermissionStatus status);
  void screenRecordingPermissionStatusChanged(velto::PermissionStatus status);

 private:
  PermissionProbe& probe_;
  Launcher launcher_;
  PermissionStatus accessibility_ = PermissionStatus::unknown;
  PermissionStatus screenRecording_ = PermissionStatus::unknown;
  QTimer timer_;
};

}  // namespace velto
