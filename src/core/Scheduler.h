#pragma once

#include <QCoroTask>
#include <QObject>
#include <chrono>
#include <functional>

namespace velto {

// Where views and view models put everything that happens later: the next turn of the event
// loop or after a delay. Nothing waits in place; work is tied to a context object, and work
// whose context has been destroyed by the time it is due is dropped, never run. Tests hand in
// a scheduler with a virtual clock (test::FakeScheduler), so no test sleeps.
class Scheduler {
 public:
  virtual ~Scheduler() = default;

  // Runs fn on a later turn of the event loop (a delay of 0). context must not be null.
  void post(QObject* context, std::function<void()> fn) {
    postDelayed(context, std::chrono::milliseconds(0), std::move(fn));
  }

  // Runs fn once delay has passed (a negative delay counts as 0), unless context is gone by
  // then. Work due at the same time runs in the order it was posted. context must not be null.
  virtual void postDelayed(QObject* context, std::chrono::milliseconds delay,
                           std::function<void()> fn) = 0;

  // For a coroutine: resumes once delay has passed (on a later turn, also for 0).
  QCoro::Task<> delay(std::chrono::milliseconds delay);
};

// The scheduler of the running program: single-shot timers on the event loop of the context's
// thread, which drop their work when the context is destroyed.
class QtScheduler final : public Scheduler {
 public:
  void postDelayed(QObject* context, std::chrono::milliseconds delay,
                   std::function<void()> fn) override;

  // The one every view uses unless it is handed another.
  static QtScheduler& shared();
};

}  // namespace velto
