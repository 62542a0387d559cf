/*
 * Keeps the current notice and drives one overlay window that is reused for every notice. show()
 * replaces the notice and may schedule a timed dismissal; dismiss() clears the notice and slides
 * the window out. Both bump dismissal_, so a delayed dismissal scheduled earlier finds a different
 * number and does nothing.
 */
#include "notifications/NotificationManager.h"

#include <QPointer>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/Published.h"
#include "core/Scheduler.h"
#include "notifications/NotificationWindow.h"

namespace velto {

NotificationManager::NotificationManager(WindowPlacement& placement, Scheduler& scheduler,
                                         QObject* parent)
    : QObject(parent), placement_(placement), scheduler_(scheduler) {}

NotificationManager::~NotificationManager() = default;

void NotificationManager::show(const NotificationItem& item) {
  ++dismissal_;  // cancels the pending dismissal
  publish(this, currentNotification_, item, &NotificationManager::currentNotificationChanged);
  if (!notificationWindow_) notificationWindow_ = std::make_unique<NotificationWindow>(placement_);
  notificationWindow_->show(item);
  if (item.timeout && std::isfinite(*item.timeout)) {
    // Negative timeouts become zero, and 2.5 s rounds to 2500 ms; infinite or NaN timeouts were
    // excluded above, so those notices stay up.
    const auto delay = std::chrono::milliseconds(std::llround(std::max(*item.timeout, 0.0) * 1000));
    scheduler_.postDelayed(this, delay, [this, dismissal = dismissal_] {
      if (dismissal == dismissal_) dismiss();
    });
  }
}

void NotificationManager::dismiss() {
  ++dismissal_;
  if (notificationWindow_ && notificationWindow_->isVisible()) {
    // The QPointer turns the completion into a no-op if the window is gone, and the show count
    // taken here keeps the window up when a later show arrives.
    const QPointer<NotificationWindow> window = notificationWindow_.get();
    const quint64 shown = window->showCount();
    window->hide([window, shown] {
      if (window && window->showCount() == shown) window->QWidget::hide();
    });
  }
  publish(this, currentNotification_, std::nullopt,
          &NotificationManager::currentNotificationChanged);
}

}  // namespace velto
