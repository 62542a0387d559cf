/*
 * Holds secrets in a map and answers each operation only after a turn of the event loop. Before it
 * acts, each operation first checks that the store still exists and takes the next queued failure,
 * if there is one.
 */
#include "platform/sim/MemorySecretStore.h"

#include <QCoroTimer>
#include <chrono>

#include "platform/SecretStoreError.h"

namespace velto {

namespace {

QCoro::Task<> nextTurn() {
  // A zero delay still lets the coroutine resume only on a later turn.
  constexpr std::chrono::milliseconds now{0};
  co_await QCoro::sleepFor(now);
}

SecretStoreError gone() {
  return SecretStoreError{QStringLiteral("The secret store is gone")};
}

}  // namespace

QCoro::Task<Result<>> MemorySecretStore::takeTurn() {
  // The weak pointer is copied before suspending, because the store may be destroyed while waiting
  // and its members must not be touched then.
  const std::weak_ptr<int> alive = alive_;
  co_await nextTurn();
  if (alive.expired()) {
    co_return fail(gone());
  }
  // Failures are taken first in, first out, one per operation of any kind.
  if (!failures_.isEmpty()) {
    co_return fail(SecretStoreError{failures_.takeFirst()});
  }
  co_return Result<>();
}

QCoro::Task<Result<QString>> MemorySecretStore::read(QString key) {
  auto turn = co_await takeTurn();
  if (!turn) {
    co_return fail(turn.error());
  }
  // A missing key reads as an empty string.
  co_return Result<QString>(contents_.value(key));
}

QCoro::Task<Result<>> MemorySecretStore::write(QString key, QString secret) {
  auto turn = co_await takeTurn();
  if (turn) {
    if (secret.isEmpty()) {
      contents_.remove(key);
    } else {
      contents_.insert(key, secret);
    }
  }
  co_return turn;
}

QCoro::Task<Result<>> MemorySecretStore::remove(QString key) {
  auto turn = co_await takeTurn();
  if (turn) {
    contents_.remove(key);
  }
  co_return turn;
}

void MemorySecretStore::failNext(QString message, int count) {
  for (int i = 0; i < count; ++i) {
    // A count of zero or less queues nothing.
    failures_.append(message);
  }
}

}  // namespace velto
