/*
 * Counts each request, then answers with the stored answer; while held it waits for released(), so
 * each waiting request resumes with whatever answer is set then.
 */
#include "updates/sim/FakeUpdateFeed.h"

#include <QCoroSignal>
#include <QPointer>

namespace velto {

FakeUpdateFeed::FakeUpdateFeed(Result<AvailableUpdate> answer) : answer_(std::move(answer)) {}

QCoro::Task<Result<AvailableUpdate>> FakeUpdateFeed::latest() {
  ++requests_;
  if (held_) {
    const QPointer<FakeUpdateFeed> self(this);
    co_await qCoro(this, &FakeUpdateFeed::released);
    // The feed was destroyed while waiting: the request fails instead.
    if (!self) co_return fail(ConfigurationError{QStringLiteral("The feed is gone")});
  }
  co_return Result<AvailableUpdate>(answer_);
}

void FakeUpdateFeed::release() {
  held_ = false;
  emit released();
}

}  // namespace velto
