#include "service/StatusTable.h"

#include "service/APIError.h"
#include "service/BackendAPIError.h"

namespace velto {

Result<> StatusTable::check(int status, QByteArrayView body) const {
  if (status == success) {
    return {};
  }
  switch (status) {
    case 400:
      if (invalidRequestOn400) {
        if (invalidRequestFallback) {
          const auto detail = APIError::fromBody(body);
          return fail(detail ? BackendAPIError::invalidRequest(detail->message, detail->details)
                             : BackendAPIError::invalidRequest(*invalidRequestFallback));
        }
        auto error = json::decodeBytes<APIError>(body);
        if (!error) return fail(error.error());
        return fail(BackendAPIError::invalidRequest(error->error.message, error->error.details));
      }
      break;
    case 401:
      return fail(BackendAPIError::unauthorized());
    case 403:
      return fail(BackendAPIError::forbidden());
    case 404:
      if (notFound) return fail(BackendAPIError::notFound(*notFound));
      break;
    case 429:
      if (rateLimitOn429) return fail(BackendAPIError::rateLimitExceeded());
      break;
    case 500: {
      const auto detail = APIError::fromBody(body);
      return fail(BackendAPIError::serverError(detail ? detail->message : serverErrorFallback));
    }
    default:
      break;
  }
  return fail(BackendAPIError::unexpectedStatusCode(status));
}

}  // namespace velto
