#pragma once

#include <QMap>
#include <QStringList>
#include <memory>

#include "platform/SecretStore.h"

namespace velto {

// A SecretStore in memory for tests. Results arrive on a later turn of the event loop, as they
// do from a real keychain. Tests can look at what it holds and make operations fail.
class MemorySecretStore final : public SecretStore {
 public:
  QCoro::Task<Result<QString>> read(QString key) override;
  QCoro::Task<Result<>> write(QString key, QString secret) override;
  QCoro::Task<Result<>> remove(QString key) override;
  // The store stands for a keyring: what it holds outlives the program built over it.
  std::optional<QString> keptForThisRunOnly() const override { return std::nullopt; }

  // The next `count` operations, whichever they are, fail with a SecretStoreError carrying
  // this message and change nothing.
  void failNext(QString message, int count = 1);

  // What the store holds, by key.
  const QMap<QString, QString>& contents() const { return contents_; }
  // Puts a secret in place at once, for a test's starting state.
  void insert(const QString& key, const QString& secret) { contents_.insert(key, secret); }

 private:
  // Waits for the next turn of the event loop; fails when the store has gone meanwhile or a
  // failure is queued.
  QCoro::Task<Result<>> takeTurn();

  QMap<QString, QString> contents_;
  // Operations still waiting for their turn when the store goes end with an error.
  std::shared_ptr<int> alive_ = std::make_shared<int>();
  QStringList failures_;
};

}  // namespace velto
