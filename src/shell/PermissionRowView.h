#pragma once

#include <QString>
#include <functional>

#include "capture/PermissionsManager.h"
#include "shell/Surface.h"
#include "ui/Label.h"

namespace velto::ui {
class Button;
}  // namespace velto::ui

namespace velto::shell {

class IconView;

// One permission's card in the permissions window: its symbol, title and description (which
// wraps, so a long one makes the card taller), and at the right a badge ("Granted" in green,
// else "Required" in orange) with, while not granted, "Grant Permission" and "Open Settings".
// The card's symbol and border take the badge's colour. Under the title and description the
// card may tell a detail: a short line with, when it offers one, a button to act on it.
class PermissionRowView : public Surface {
  Q_OBJECT

 public:
  using Action = std::function<void()>;

  PermissionRowView(const QString& title, const QString& description, const QString& icon,
                    PermissionStatus status, Action onRequestPermission, Action onOpenSettings,
                    QWidget* parent = nullptr);

  void setStatus(PermissionStatus status);
  PermissionStatus status() const { return status_; }
  bool isGranted() const { return status_ == PermissionStatus::granted; }
  // Green when granted, orange otherwise.
  QColor statusColor() const;
  // The detail's line and, when `actionTitle` is not empty, its button, which calls the action
  // given last; an empty text hides the detail.
  void setDetail(const QString& text, const QString& actionTitle = {}, Action action = {});

  IconView* iconView() const { return icon_; }
  IconView* badgeIcon() const { return badgeIcon_; }
  ui::Label* badgeText() const { return badgeText_; }
  ui::Label* descriptionLabel() const { return description_; }
  ui::Button* grantButton() const { return grant_; }
  ui::Button* openSettingsButton() const { return openSettings_; }
  QWidget* detailView() const { return detail_; }
  ui::Label* detailLabel() const { return detailText_; }
  ui::Button* detailButton() const { return detailButton_; }

 private:
  PermissionStatus status_;
  IconView* icon_ = nullptr;
  ui::Label* description_ = nullptr;
  IconView* badgeIcon_ = nullptr;
  ui::Label* badgeText_ = nullptr;
  QWidget* buttons_ = nullptr;
  ui::Button* grant_ = nullptr;
  ui::Button* openSettings_ = nullptr;
  QWidget* detail_ = nullptr;
  ui::Label* detailText_ = nullptr;
  ui::Button* detailButton_ = nullptr;
  Action detailAction_;
};

}  // namespace velto::shell
