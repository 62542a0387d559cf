#pragma once

#include <memory>

#include "platform/SecretStore.h"

namespace velto {

// Secrets in the desktop's Secret Service (through QtKeychain), under the service name given
// to the constructor. Nothing is ever written to a plain file: when no Secret Service can be
// reached, secrets are kept in memory for the rest of the run and a warning says so once.
class KeychainSecretStore final : public SecretStore {
 public:
  explicit KeychainSecretStore(QString service);
  ~KeychainSecretStore() override;
  KeychainSecretStore(const KeychainSecretStore&) = delete;
  KeychainSecretStore& operator=(const KeychainSecretStore&) = delete;

  QCoro::Task<Result<QString>> read(QString key) override;
  QCoro::Task<Result<>> write(QString key, QString secret) override;
  QCoro::Task<Result<>> remove(QString key) override;
  // Set once no Secret Service was found: from then on secrets live only in this run.
  std::optional<QString> keptForThisRunOnly() const override;

 private:
  struct State;
  // Shared with the running operations, so one that finishes after the store is gone is safe.
  std::shared_ptr<State> state_;
};

}  // namespace velto
