/*
 * Turns a backend response into a Result by its status. The table's success status passes, 401 and
 * 403 always fail as unauthorized and forbidden, and 500 always fails as a server error. A 400 or
 * 404 gets its own error only when the table's fields allow it, and every other status fails as
 * unexpected.
 */
#include "data/StatusTable.h"

#include "service/APIError.h"
#include "service/BackendAPIError.h"

namespace velto {

Result<> StatusTable::check(const BackendResponse& response) const {
  const int status = response.statusCode;
  if (status == success) {
    return {};
  }
  switch (status) {
    case 400:
      if (invalidRequestOn400) {
        auto body = json::decodeBytes<APIError>(response.body);
        // A 400 body that does not decode fails with the decoding error itself, not with an
        // invalid-request error.
        if (!body) return fail(body.error());
        return fail(BackendAPIError::invalidRequest(body->error.message, body->error.details));
      }
      break;
    case 401:
      return fail(BackendAPIError::unauthorized());
    case 403:
      return fail(BackendAPIError::forbidden());
    case 404:
      if (notFound) return fail(BackendAPIError::notFound(*notFound));
      break;
    case 500: {
      const auto detail = APIError::fromBody(response.body);
      // Uses the body's own message when it has one, otherwise the table's fallback text.
      return fail(BackendAPIError::serverError(detail ? detail->message : serverErrorFallback));
    }
    default:
      break;
  }
  return fail(BackendAPIError::unexpectedStatusCode(status));
}

}  // namespace velto
