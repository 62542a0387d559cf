#include "capture/PermissionsManager.h"

#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include "capture/LogLines.h"
#include "core/Log.h"
#include "core/Published.h"
#include "core/UserEnvironment.h"
#include "platform/AccessibilityBus.h"
#include "platform/PermissionProbe.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

PermissionStatus statusOf(bool granted) {
  return granted ? PermissionStatus::granted : PermissionStatus::denied;
}

AccessibilityBusStatus busStatusOf(std::optional<bool> enabled) {
  if (!enabled) return AccessibilityBusStatus::unavailable;
  return *enabled ? AccessibilityBusStatus::enabled : AccessibilityBusStatus::disabled;
}

// The settings pages of the desktops that have one for the permission, most common first.
QList<std::pair<QString, QStringList>> settingsPrograms(PermissionType type) {
  if (type == PermissionType::accessibility) {
    return {{u"gnome-control-center"_s, {u"universal-access"_s}},
            {u"systemsettings"_s, {u"kcm_access"_s}},
            {u"xfce4-accessibility-settings"_s, {}}};
  }
  return {{u"gnome-control-center"_s, {u"privacy"_s}}};
}

bool startDetached(const QString& program, const QStringList& arguments) {
  const QString path = QStandardPaths::findExecutable(program);
  if (path.isEmpty()) return false;
  QProcess settings;
  settings.setProgram(path);
  settings.setArguments(arguments);
  settings.setProcessEnvironment(UserEnvironment::forPrograms());
  return settings.startDetached();
}

}  // namespace

PermissionsManager::PermissionsManager(PermissionProbe& probe, Launcher launcher,
                                       AccessibilityBus* accessibilityBus, Scheduler& scheduler)
    : probe_(probe),
      launcher_(launcher ? std::move(launcher) : Launcher(startDetached)),
      bus_(accessibilityBus),
      accessibilityBus_(accessibilityBus ? AccessibilityBusStatus::unknown
                                         : AccessibilityBusStatus::unavailable),
      scheduler_(scheduler) {}

PermissionsManager::~PermissionsManager() = default;

bool PermissionsManager::allPermissionsGranted() const {
  return accessibility_ == PermissionStatus::granted &&
         screenRecording_ == PermissionStatus::granted;
}

void PermissionsManager::watch(QObject* watcher) {
  if (watchers_.contains(watcher)) return;
  watchers_.insert(watcher);
  connect(watcher, &QObject::destroyed, this, [this, watcher] { unwatch(watcher); });
  if (watchers_.size() > 1) return;
  Log::write(capture_log::startingMonitoring());
  monitoring_ = std::make_unique<QObject>();
  scheduleTick();
  // Now, not queued: the window shows the statuses from its first paint.
  updatePermissionStatuses();
}

void PermissionsManager::unwatch(QObject* watcher) {
  if (!watchers_.remove(watcher)) return;
  disconnect(watcher, &QObject::destroyed, this, nullptr);
  if (!watchers_.isEmpty()) return;
  Log::write(capture_log::stoppingMonitoring());
  monitoring_.reset();
}

void PermissionsManager::scheduleTick() {
  scheduler_.postDelayed(monitoring_.get(), kCheckInterval, [this] {
    checkPermissions();
    scheduleTick();
  });
}

void PermissionsManager::checkPermissions() {
  scheduler_.post(this, [this] { updatePermissionStatuses(); });
}

void PermissionsManager::updatePermissionStatuses() {
  const PermissionStatus accessibility = statusOf(probe_.isAccessibilityGranted());
  const PermissionStatus screenRecording = statusOf(probe_.isScreenRecordingGranted());
  const bool allGranted = allPermissionsGranted();
  if (accessibility != accessibility_) {
    Log::write(capture_log::accessibilityStatusChanged(enumName(accessibility)));
    publish(this, accessibility_, accessibility,
            &PermissionsManager::accessibilityPermissionStatusChanged);
  }
  if (screenRecording != screenRecording_) {
    Log::write(capture_log::screenRecordingStatusChanged(enumName(screenRecording)));
    publish(this, screenRecording_, screenRecording,
            &PermissionsManager::screenRecordingPermissionStatusChanged);
  }
  if (allPermissionsGranted() != allGranted) {
    emit allPermissionsGrantedChanged(!allGranted);
  }
  checkAccessibilityBus();
}

// A tick while the bus has not answered yet is dropped, so a slow bus never piles questions up.
QCoro::Task<> PermissionsManager::checkAccessibilityBus() {
  if (!bus_ || busCheckRunning_) co_return;
  const QPointer<PermissionsManager> self(this);
  AccessibilityBus& bus = *bus_;
  busCheckRunning_ = true;
  do {
    busCheckAgain_ = false;
    const std::optional<bool> enabled = co_await bus.isEnabled();
    if (!self) co_return;
    setAccessibilityBusStatus(busStatusOf(enabled));
  } while (busCheckAgain_);
  busCheckRunning_ = false;
}

void PermissionsManager::setAccessibilityBusStatus(AccessibilityBusStatus status) {
  if (status == AccessibilityBusStatus::enabled) setEnableRefused(false);
  if (status == accessibilityBus_) return;
  Log::write(capture_log::busStatusChanged(enumName(status)));
  publish(this, accessibilityBus_, status, &PermissionsManager::accessibilityBusStatusChanged);
}

void PermissionsManager::setEnableRefused(bool refused) {
  if (refused == enableRefused_) return;
  publish(this, enableRefused_, refused, &PermissionsManager::accessibilityBusEnableRefusedChanged);
}

QCoro::Task<bool> PermissionsManager::enableAccessibilityBus() {
  if (enabling_) co_return false;
  Log::write(capture_log::enablingBus());
  if (!bus_) {
    Log::write(u"⚠️ PermissionsManager: No accessibility bus to enable"_s);
    setEnableRefused(true);
    co_return false;
  }
  const QPointer<PermissionsManager> self(this);
  AccessibilityBus& bus = *bus_;
  enabling_ = true;
  setEnableRefused(false);
  const bool enabled = co_await bus.enable();
  if (!self) co_return enabled;
  enabling_ = false;
  Log::write(enabled ? capture_log::busEnabled() : capture_log::busEnableRefused());
  setEnableRefused(!enabled);
  // The answer to a question asked before the bus took the setting may still be on its way.
  if (busCheckRunning_) {
    busCheckAgain_ = true;
  } else {
    checkAccessibilityBus();
  }
  co_return enabled;
}

// On X11 there is no prompt to show: a request only looks again shortly after.
void PermissionsManager::requestAccessibilityPermission() {
  Log::write(capture_log::requestingAccessibility());
  scheduler_.postDelayed(this, kRecheckAfterRequest, [this] { checkPermissions(); });
}

void PermissionsManager::requestScreenRecordingPermission() {
  Log::write(capture_log::requestingScreenRecording());
  const bool granted = probe_.isScreenRecordingGranted();
  Log::write(capture_log::screenRecordingRequestResult(granted));
  scheduler_.postDelayed(this, kRecheckAfterRequest, [this] { checkPermissions(); });
}

void PermissionsManager::openSystemPreferences(PermissionType type) {
  Log::write(capture_log::openingSettings(enumName(type)));
  for (const auto& [program, arguments] : settingsPrograms(type)) {
    if (launcher_(program, arguments)) return;
  }
  Log::write(capture_log::noSettingsApplication(enumName(type)));
}

}  // namespace velto
