#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

#include "core/Result.h"

namespace velto {

// Keeps small secrets (the signed-in session) between runs of the program.
class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // The secret stored under the key, or nothing when there is none.
  virtual QCoro::Task<Result<std::optional<QByteArray>>> read(QString key) = 0;
  virtual QCoro::Task<Result<>> write(QString key, QByteArray secret) = 0;
  // Removing a key that holds nothing succeeds.
  virtual QCoro::Task<Result<>> remove(QString key) = 0;
};

}  // namespace velto
