#pragma once

#include <QCoroTask>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <coroutine>
#include <functional>
#include <utility>

namespace velto {

// The waits for one kind of desktop event (a paste's fetch, a new clipboard owner, an
// activation), each for a condition the event makes true and each with an upper bound. The
// port calls check() when the event comes. A waiter resumes on a later turn of the event loop,
// never inside the handler of the event; waiters outlive their EventWaits and resolve false at
// their timeout.
class EventWaits {
 public:
  EventWaits() = default;
  ~EventWaits() {
    for (Waiter* waiter : std::as_const(waiters_))
      waiter->owner_ = nullptr;
  }
  EventWaits(const EventWaits&) = delete;
  EventWaits& operator=(const EventWaits&) = delete;

  // True once `holds` gives true: at once when it already does, else at the check() that finds
  // it so; false when the timeout passes first.
  QCoro::Task<bool> until(std::function<bool()> holds, std::chrono::milliseconds timeout) {
    if (holds()) co_return true;
    Waiter waiter(this, std::move(holds), timeout);
    const Suspension suspension{&waiter};
    const bool held = co_await suspension;
    co_return held;
  }

  // True once `count` has not grown for `quiet` (an event that grows it starts the quiet again),
  // or at once when `over` holds; false when `timeout` passes first. For events that come in
  // bursts of unknown length.
  QCoro::Task<bool> untilQuiet(std::function<quint64()> count, std::function<bool()> over,
                               std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!over()) {
      const auto left = timeout - std::chrono::milliseconds(elapsed.elapsed());
      if (left <= std::chrono::milliseconds(0)) co_return false;
      const quint64 seen = count();
      const auto grown = [count, over, seen] { return count() > seen || over(); };
      const auto wait = std::min(quiet, left);
      const bool more = co_await until(grown, wait);
      if (!more) co_return left > quiet;
    }
    co_return true;
  }

  // Asks every waiter's condition again.
  void check() {
    const QList<Waiter*> waiting = waiters_;
    for (Waiter* waiter : waiting) {
      // An earlier condition may have ended another wait meanwhile.
      if (waiters_.contains(waiter) && waiter->holds_()) waiter->finish();
    }
  }

  bool isWaiting() const { return !waiters_.isEmpty(); }

 private:
  class Waiter {
   public:
    Waiter(EventWaits* owner, std::function<bool()> holds, std::chrono::milliseconds timeout)
        : owner_(owner), holds_(std::move(holds)) {
      // The bound is the caller's: a coarse timer may come 5% early.
      timer_.setTimerType(Qt::PreciseTimer);
      timer_.setSingleShot(true);
      timer_.setInterval(timeout);
      QObject::connect(&timer_, &QTimer::timeout, [this] {
        detach();
        handle_.resume();
      });
    }
    ~Waiter() { detach(); }
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    void suspend(std::coroutine_handle<> handle) {
      handle_ = handle;
      if (owner_) owner_->waiters_.append(this);
      timer_.start();
    }
    bool held() const { return held_; }

    // Resumes on the next turn: the caller's code must not run inside the event's handler.
    void finish() {
      held_ = true;
      detach();
      timer_.start(0);
    }

   private:
    friend class EventWaits;

    void detach() {
      if (owner_) owner_->waiters_.removeOne(this);
      owner_ = nullptr;
    }

    EventWaits* owner_;
    std::function<bool()> holds_;
    QTimer timer_;
    std::coroutine_handle<> handle_;
    bool held_ = false;
  };

  // The awaiter of a Waiter, which must stay where it is: g++ 12 copies what a co_await gets.
  struct Suspension {
    Waiter* waiter;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const { waiter->suspend(handle); }
    bool await_resume() const noexcept { return waiter->held(); }
  };

  QList<Waiter*> waiters_;
};

}  // namespace velto
