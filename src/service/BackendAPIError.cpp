#include "service/BackendAPIError.h"

#include "core/Error.h"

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

QString BackendAPIError::debugDescription() const {
  const auto named = [](const char* kind, const QString& payload = {}) {
    const QString head = QStringLiteral("BackendAPIError.") + QLatin1String(kind);
    return payload.isNull() ? head : head + u'(' + payload + u')';
  };
  switch (kind) {
    case Kind::invalidRequest: {
      QString payload = quotedForDebug(message);
      if (details) {
        QStringList quoted;
        for (const QString& detail : *details)
          quoted.append(quotedForDebug(detail));
        payload += QStringLiteral(", details: [") + quoted.join(QStringLiteral(", ")) + u']';
      }
      return named("invalidRequest", payload);
    }
    case Kind::notFound:
      return named("notFound", quotedForDebug(message));
    case Kind::serverError:
      return named("serverError", quotedForDebug(message));
    case Kind::unexpectedStatusCode:
      return named("unexpectedStatusCode", QString::number(statusCode));
    case Kind::invalidResponse:
      return named("invalidResponse");
    case Kind::unauthorized:
      return named("unauthorized");
    case Kind::forbidden:
      return named("forbidden");
    case Kind::rateLimitExceeded:
      return named("rateLimitExceeded");
  }
  Q_UNREACHABLE();
  return {};
}

}  // namespace velto
