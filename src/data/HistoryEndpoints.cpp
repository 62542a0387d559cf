/*
 * Fetches one page of generation history. It first awaits the signed-in user's id from the account
 * and fails with that error, or with unauthorized when the id is empty. Only then does it send a
 * GET to /velto-history with the offset as a query item, and it returns the decoded envelope's
 * data.
 */
#include "data/HistoryEndpoints.h"

#include "service/AuthenticationManager.h"
#include "service/BackendAPIClient.h"
#include "service/BackendAPIError.h"
#include "service/StatusTable.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

const StatusTable kFetchHistory{.serverErrorFallback = u"Failed to retrieve history"_s};

BackendRequest historyRequest(qint64 offset) {
  ApiPath path(u"/velto-history"_s);
  path.query(u"offset"_s, QString::number(offset));
  return BackendRequest{"GET"_ba, std::move(path), std::nullopt};
}

}  // namespace

QCoro::Task<Result<VeltoHistoryData>> HistoryEndpoints::fetchHistory(qint64 offset) {
  // This object may be gone once the first wait is over; the client and the account are not.
  BackendAPIClient& backend = backend_;
  const auto userId = co_await account_.currentUserId();
  if (!userId) co_return fail(userId.error());
  // An empty id means no one is signed in, so no request goes out.
  if (userId->isEmpty()) co_return fail(BackendAPIError::unauthorized());
  BackendRequest request = historyRequest(offset);
  const auto response = co_await backend.send(std::move(request));
  auto decoded = decodeResponse<VeltoHistoryResponse>(response, kFetchHistory);
  if (!decoded) co_return fail(decoded.error());
  co_return std::move(decoded->data);
}

}  // namespace velto
