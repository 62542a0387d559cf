#include "service/BackendAPIError.h"

namespace velto {

BackendAPIError BackendAPIError::invalidRequest(QString message,
                                                std::optional<QStringList> details) {
  return {
      .kind = Kind::invalidRequest, .message = std::move(message), .details = std::move(details)};
}

BackendAPIError BackendAPIError::notFound(QString message) {
  return {.kind = Kind::notFound, .message = std::move(message)};
}

BackendAPIError BackendAPIError::serverError(QString message) {
  return {.kind = Kind::serverError, .message = std::move(message)};
}

BackendAPIError BackendAPIError::unexpectedStatusCode(int code) {
  return {.kind = Kind::unexpectedStatusCode, .statusCode = code};
}

QString BackendAPIError::description() const {
  switch (kind) {
    case Kind::invalidRequest:
      if (details && !details->isEmpty()) {
        return message + QStringLiteral(": ") + details->join(QStringLiteral(", "));
      }
      return message;
    case Kind::notFound:
    case Kind::serverError:
      return message;
    case Kind::unexpectedStatusCode:
      return QStringLiteral("Unexpected server response (status code: %1)").arg(statusCode);
    case Kind::invalidResponse:
      return QStringLiteral("Invalid response from server");
    case Kind::unauthorized:
      return QStringLiteral("Missing or invalid authorization");
    case Kind::forbidden:
      return QStringLiteral("Invalid authentication token");
    case Kind::rateLimitExceeded:
      return QStringLiteral("Monthly usage limit exceeded");
  }
  Q_UNREACHABLE();
  return {};
}

}  // namespace velto
