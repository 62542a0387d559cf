#include "service/AuthSession.h"

#include <QDateTime>

#include "core/Json.h"

namespace velto {
namespace {
QString key(const char* name) {
  return QString::fromLatin1(name);
}
}  // namespace

Result<AuthUser> AuthUser::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  AuthUser user{.id = reader.required<QString>(key("id")),
                .email = reader.optional<QString>(key("email"))};
  return reader.finish(std::move(user));
}

QJsonObject AuthUser::toJson() const {
  QJsonObject object{{key("id"), id}};
  json::insertOptional(object, key("email"), email);
  return object;
}

Result<AuthSession> AuthSession::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  AuthSession session{
      .accessToken = reader.required<QString>(key("access_token")),
      .refreshToken = reader.required<QString>(key("refresh_token")),
      .expiresAt = reader.optional<qint64>(key("expires_at")).value_or(0),
      .user = reader.required<AuthUser>(key("user")),
  };
  if (session.expiresAt == 0) {
    session.expiresAt =
        QDateTime::currentSecsSinceEpoch() + reader.required<qint64>(key("expires_in"));
  }
  return reader.finish(std::move(session));
}

QJsonObject AuthSession::toJson() const {
  return {{key("access_token"), accessToken},
          {key("refresh_token"), refreshToken},
          {key("expires_at"), expiresAt},
          {key("user"), user.toJson()}};
}

}  // namespace velto
