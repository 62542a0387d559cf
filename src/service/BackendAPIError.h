#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace velto {

// The error of every backend call; description() is the text shown to the user.
struct BackendAPIError {
  Q_GADGET

 public:
  enum class Kind {
    invalidRequest,
    notFound,
    serverError,
    unexpectedStatusCode,
    invalidResponse,
    unauthorized,
    forbidden,
    rateLimitExceeded,
  };
  Q_ENUM(Kind)

  Kind kind = Kind::invalidResponse;
  QString message;                     // invalidRequest, notFound, serverError
  std::optional<QStringList> details;  // invalidRequest
  int statusCode = 0;                  // unexpectedStatusCode

  static BackendAPIError invalidRequest(QString message,
                                        std::optional<QStringList> details = std::nullopt);
  static BackendAPIError notFound(QString message);
  static BackendAPIError serverError(QString message);
  static BackendAPIError unexpectedStatusCode(int code);
  static BackendAPIError invalidResponse() { return {.kind = Kind::invalidResponse}; }
  static BackendAPIError unauthorized() { return {.kind = Kind::unauthorized}; }
  static BackendAPIError forbidden() { return {.kind = Kind::forbidden}; }
  static BackendAPIError rateLimitExceeded() { return {.kind = Kind::rateLimitExceeded}; }

  QString description() const;
  // The case with its payload: `BackendAPIError.invalidRequest("Prompt cannot be empty")`.
  QString debugDescription() const;
  bool operator==(const BackendAPIError&) const = default;
};

}  // namespace velto
