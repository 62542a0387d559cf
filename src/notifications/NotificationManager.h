#pragma once

#include <QObject>
#include <memory>
#include <optional>

#include "notifications/NotificationItem.h"

namespace velto {

class NotificationWindow;
class Scheduler;
class WindowPlacement;

// Shows one notice at a time in the notification overlay and dismisses it after its timeout.
// The window is made on the first show and kept for the later ones.
class NotificationManager : public QObject {
  Q_OBJECT
  Q_PROPERTY(std::optional<velto::NotificationItem> currentNotification READ currentNotification
                 NOTIFY currentNotificationChanged)

 public:
  NotificationManager(WindowPlacement& placement, Scheduler& scheduler, QObject* parent = nullptr);
  ~NotificationManager() override;

  const std::optional<NotificationItem>& currentNotification() const {
    return currentNotification_;
  }
  NotificationWindow* notificationWindow() const { return notificationWindow_.get(); }

  // Puts the notice on screen in place of any other, and schedules its dismissal when it has a
  // timeout (a former notice's pending dismissal is cancelled).
  void show(const NotificationItem& item);
  // Takes the notice off the screen: currentNotification is absent at once, the window slides
  // out and is then hidden, unless a show came meanwhile.
  void dismiss();

 signals:
  void currentNotificationChanged(const std::optional<velto::NotificationItem>& notification);

 private:
  WindowPlacement& placement_;
  Scheduler& scheduler_;
  std::optional<NotificationItem> currentNotification_;
  std::unique_ptr<NotificationWindow> notificationWindow_;
  // The pending dismissal runs only while this is still the number it was scheduled with.
  quint64 dismissal_ = 0;
};

}  // namespace velto
