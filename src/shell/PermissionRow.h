#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "capture/PermissionsManager.h"

namespace velto::ui {
class Button;
}  // namespace velto::ui

namespace velto::shell {

class IconView;

// One permission of the onboarding view: its title with, at the right, "Granted" or the Allow
// button; below, its subtitle and, while not granted, Open Settings above "Required". Title and
// subtitle are shown as given.
class PermissionRow : public QWidget {
  Q_OBJECT

 public:
  using Action = std::function<void()>;

  PermissionRow(const QString& title, const QString& subtitle,
                std::optional<PermissionType> permissionType, PermissionStatus permissionStatus,
                Action onGrantPermission, Action onOpenSettings, QWidget* parent = nullptr);

  void setPermissionStatus(PermissionStatus status);
  PermissionStatus permissionStatus() const { return permissionStatus_; }
  std::optional<PermissionType> permissionType() const { return permissionType_; }

  ui::Button* allowButton() const { return allow_; }
  ui::Button* openSettingsButton() const { return openSettings_; }

  static constexpr QSize kButtonSize{100, 28};

 private:
  std::optional<PermissionType> permissionType_;
  PermissionStatus permissionStatus_;
  QWidget* granted_ = nullptr;
  ui::Button* allow_ = nullptr;
  QWidget* required_ = nullptr;
  ui::Button* openSettings_ = nullptr;
};

}  // namespace velto::shell
