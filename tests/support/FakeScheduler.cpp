/*
 * Holds posted work in a map ordered by due time, then by posting counter, and runs it only as
 * advance moves the virtual clock forward.
 */
#include "FakeScheduler.h"

#include <algorithm>

namespace velto::test {

using std::chrono::milliseconds;

void FakeScheduler::postDelayed(QObject* context, milliseconds delay, std::function<void()> fn) {
  Q_ASSERT(context);
  const milliseconds due = now_ + std::max(delay, milliseconds(0));
  queue_.emplace(std::pair(due, posted_++), Work{context, std::move(fn)});
}

void FakeScheduler::advance(milliseconds by) {
  const milliseconds target = now_ + std::max(by, milliseconds(0));
  // The queue is looked at afresh after every piece of work: it may have posted more.
  while (!queue_.empty() && queue_.begin()->first.first <= target) {
    // Extracting the entry before running it keeps the map valid when the work posts more work.
    auto next = queue_.extract(queue_.begin());
    now_ = std::max(now_, next.key().first);
    const Work& work = next.mapped();
    // A null QPointer means the context was destroyed; its work is dropped.
    if (work.context) work.fn();
  }
  now_ = std::max(now_, target);
}

int FakeScheduler::pendingCount() const {
  return static_cast<int>(std::ranges::count_if(
      queue_, [](const auto& entry) { return !entry.second.context.isNull(); }));
}

}  // namespace velto::test
