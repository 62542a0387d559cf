/*
 * Each factory fills only the fields its kind reads: a message and details, a message alone, or a
 * status code. description() turns the error into text for the user. debugDescription() gives
 * "BackendAPIError." with the kind's name, followed by its payload in parentheses when the kind
 * has one.
 */
#include "service/BackendAPIError.h"

#include "core/EnumName.h"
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
      // An empty details list reads like no list at all here, while debugDescription still prints
      // "details: []" for it.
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
  // The switch covers every kind, so this point is reached only with a value outside the enum.
  Q_UNREACHABLE();
  return {};
}

QString BackendAPIError::debugDescription() const {
  // payload is assigned only for the kinds that carry data. For the others it stays null and the
  // name prints without parentheses. An unexpected status of 418 prints the kind's name followed
  // by "(418)".
  QString payload;  // null for a case without one
  switch (kind) {
    case Kind::invalidRequest:
      // Message and details are quoted one by one, so a comma inside a detail cannot be mistaken
      // for the separator between two details.
      payload = quotedForDebug(message);
      if (details) {
        QStringList quoted;
        for (const QString& detail : *details)
          quoted.append(quotedForDebug(detail));
        payload += QStringLiteral(", details: [") + quoted.join(QStringLiteral(", ")) + u']';
      }
      break;
    case Kind::notFound:
    case Kind::serverError:
      payload = quotedForDebug(message);
      break;
    case Kind::unexpectedStatusCode:
      payload = QString::number(statusCode);
      break;
    case Kind::invalidResponse:
    case Kind::unauthorized:
    case Kind::forbidden:
    case Kind::rateLimitExceeded:
      break;
  }
  const QString head = QStringLiteral("BackendAPIError.") + enumName(kind);
  return payload.isNull() ? head : head + u'(' + payload + u')';
}

}  // namespace velto
