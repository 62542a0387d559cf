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
};

}  // namespace velto
