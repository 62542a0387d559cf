#pragma once

#include <QCoroTask>
#include <QString>

#include "core/Result.h"

namespace velto {

// Hands out the bearer token of the signed-in user, afresh for every request.
class TokenProvider {
 public:
  virtual ~TokenProvider() = default;
  virtual QCoro::Task<Result<QString>> getAccessToken() = 0;
  // A token to send again after the backend refused `rejected` (401): the session renewed once
  // for every request refused with that token. Fails when the session cannot be renewed; a
  // refusal of the renewal ends the session.
  virtual QCoro::Task<Result<QString>> renewAccessToken(QString rejected) = 0;
};

}  // namespace velto
