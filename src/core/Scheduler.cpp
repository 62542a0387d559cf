#include "core/Scheduler.h"

#include <QTimer>
#include <algorithm>

namespace velto {

void QtScheduler::postDelayed(QObject* context, std::chrono::milliseconds delay,
                              std::function<void()> fn) {
  Q_ASSERT(context);
  QTimer::singleShot(std::max(delay, std::chrono::milliseconds(0)), context, std::move(fn));
}

QtScheduler& QtScheduler::shared() {
  static QtScheduler scheduler;
  return scheduler;
}

}  // namespace velto
