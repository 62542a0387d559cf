#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "core/Result.h"

namespace velto {

// Keeps small secrets (the signed-in session) between runs of the program.
class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // The secret stored under the key; empty when there is none. (Text, and not an optional:
  // g++ 12 cannot await a task of std::expected<QByteArray or std::optional<...>> in a debug
  // build.)
  virtual QCoro::Task<Result<QString>> read(QString key) = 0;
  // Writing an empty secret removes the key.
  virtual QCoro::Task<Result<>> write(QString key, QString secret) = 0;
  // Removing a key that holds nothing succeeds.
  virtual QCoro::Task<Result<>> remove(QString key) = 0;
  // Why what is written now lasts for this run only (there is nowhere to keep it between runs);
  // nothing while secrets are kept between runs.
  virtual std::optional<QString> keptForThisRunOnly() const = 0;
};

}  // namespace velto
