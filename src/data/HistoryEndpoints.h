#pragma once

#include <QCoroTask>

#include "core/Result.h"
#include "data/HistoryRecords.h"

namespace velto {

class AuthenticationManager;
class BackendAPIClient;

// The generation history on the backend, over the client's one request procedure.
class HistoryEndpoints {
 public:
  HistoryEndpoints(BackendAPIClient& backend, AuthenticationManager& account)
      : backend_(backend), account_(account) {}

  // One page from offset; the server chooses the page size. The account is asked for the
  // signed-in user first, only to check that there is one.
  QCoro::Task<Result<VeltoHistoryData>> fetchHistory(qint64 offset);

 private:
  BackendAPIClient& backend_;
  AuthenticationManager& account_;
};

}  // namespace velto
