#pragma once

#include <QPointer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "core/Scheduler.h"

namespace velto::test {

// A scheduler on a virtual clock that starts at 0 and moves only when the test moves it:
// nothing runs until advance() or runPending(), and then everything that has fallen due runs at
// once, in time order (posting order among work due at the same time), with now() at the time
// each piece was due. Work posted while it runs takes part when it falls due within the same
// advance. Work whose context has been destroyed is dropped.
class FakeScheduler final : public Scheduler {
 public:
  void postDelayed(QObject* context, std::chrono::milliseconds delay,
                   std::function<void()> fn) override;

  // Moves the clock on by `by` (at least 0), running all work due up to the new time.
  void advance(std::chrono::milliseconds by);
  // Runs the work due now, posted work included: advance(0ms).
  void runPending() { advance(std::chrono::milliseconds(0)); }

  std::chrono::milliseconds now() const { return now_; }
  // Work still to run: its context is there and its time has not come.
  int pendingCount() const;

 private:
  struct Work {
    QPointer<QObject> context;
    std::function<void()> fn;
  };
  // Ordered by due time, then by posting order.
  std::map<std::pair<std::chrono::milliseconds, std::uint64_t>, Work> queue_;
  std::chrono::milliseconds now_{0};
  std::uint64_t posted_ = 0;
};

}  // namespace velto::test
