#include "core/Scheduler.h"

#include <QTimer>
#include <algorithm>
#include <coroutine>

namespace velto {

namespace {

// Resumes the waiting coroutine from the scheduler's work. Its context lives in the waiting
// frame, so the work is never dropped while the coroutine waits.
struct Pause {
  Scheduler* scheduler;
  QObject* context;
  std::chrono::milliseconds delay;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const {
    scheduler->postDelayed(context, delay, [handle] { handle.resume(); });
  }
  void await_resume() const noexcept {}
};

}  // namespace

QCoro::Task<> Scheduler::delay(std::chrono::milliseconds delay) {
  QObject context;
  const Pause pause{this, &context, delay};
  co_await pause;
}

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
