#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "core/Result.h"

namespace velto {

// The signed-in user as the hosted auth service describes it; only these fields are read.
struct AuthUser {
  QString id;  // a UUID
  std::optional<QString> email;

  static Result<AuthUser> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
  bool operator==(const AuthUser&) const = default;
};

// A signed-in session: the token response of the auth service, which is also how it is stored.
struct AuthSession {
  QString accessToken;
  QString refreshToken;
  qint64 expiresAt = 0;  // seconds since the epoch
  AuthUser user;

  // Accepts expires_at, or expires_in counted from now when expires_at is missing.
  static Result<AuthSession> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
  bool operator==(const AuthSession&) const = default;
};

// The error of the hosted auth client; description() is the text shown to the user.
struct AuthClientError {
  enum class Kind {
    sessionMissing,     // nobody is signed in
    rejected,           // the service refused the request (a 4xx answer)
    keyRefused,         // the service refused the project's key, whatever the request
    serverError,        // the service failed (any other answer)
    invalidToken,       // a token that cannot be read
    signInCancelled,    // a newer sign-in took the place of this one
    signInTimedOut,     // no callback came back in time
    signInDenied,       // the callback reported an error
    invalidCallback,    // the callback carried neither a code nor an error
    browserUnavailable  // no browser could be opened
  };

  Kind kind = Kind::serverError;
  QString message;
  int statusCode = 0;

  QString description() const { return message; }
  bool operator==(const AuthClientError&) const = default;
};

}  // namespace velto
