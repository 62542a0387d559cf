#include "platform/sim/MemorySecretStore.h"

#include <QCoroTimer>
#include <chrono>

#include "platform/SecretStoreError.h"

namespace velto {

namespace {

QCoro::Task<> nextTurn() {
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

SecretStoreError gone() {
  return SecretStoreError{QStringLiteral("The secret store is gone")};
}

}  // namespace

QCoro::Task<Result<QString>> MemorySecretStore::read(QString key) {
  const std::weak_ptr<int> alive = alive_;
  co_await nextTurn();
  if (alive.expired()) {
    co_return fail(gone());
  }
  if (!failures_.isEmpty()) {
    co_return fail(SecretStoreError{failures_.takeFirst()});
  }
  co_return Result<QString>(contents_.value(key));
}

QCoro::Task<Result<>> MemorySecretStore::write(QString key, QString secret) {
  const std::weak_ptr<int> alive = alive_;
  co_await nextTurn();
  if (alive.expired()) {
    co_return fail(gone());
  }
  if (!failures_.isEmpty()) {
    co_return fail(SecretStoreError{failures_.takeFirst()});
  }
  if (secret.isEmpty()) {
    contents_.remove(key);
  } else {
    contents_.insert(key, secret);
  }
  co_return Result<>();
}

QCoro::Task<Result<>> MemorySecretStore::remove(QString key) {
  const std::weak_ptr<int> alive = alive_;
  co_await nextTurn();
  if (alive.expired()) {
    co_return fail(gone());
  }
  if (!failures_.isEmpty()) {
    co_return fail(SecretStoreError{failures_.takeFirst()});
  }
  contents_.remove(key);
  co_return Result<>();
}

void MemorySecretStore::failNext(QString message, int count) {
  for (int i = 0; i < count; ++i) {
    failures_.append(message);
  }
}

}  // namespace velto
