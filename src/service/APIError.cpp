#include "service/APIError.h"

#include "core/Json.h"

namespace velto {

Result<APIErrorDetail> APIErrorDetail::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  APIErrorDetail detail{
      .code = reader.required<QString>(QStringLiteral("code")),
      .message = reader.required<QString>(QStringLiteral("message")),
      .details = reader.optional<QStringList>(QStringLiteral("details")),
      .timestamp = reader.required<qint64>(QStringLiteral("timestamp")),
  };
  return reader.finish(std::move(detail));
}

QJsonObject APIErrorDetail::toJson() const {
  QJsonObject object{{QStringLiteral("code"), code},
                     {QStringLiteral("message"), message},
                     {QStringLiteral("timestamp"), timestamp}};
  json::insertOptional(object, QStringLiteral("details"), details);
  return object;
}

Result<APIError> APIError::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  APIError error{.error = reader.required<APIErrorDetail>(QStringLiteral("error"))};
  return reader.finish(std::move(error));
}

QJsonObject APIError::toJson() const {
  return {{QStringLiteral("error"), error.toJson()}};
}

std::optional<APIErrorDetail> APIError::fromBody(QByteArrayView body) {
  auto decoded = json::decodeBytes<APIError>(body);
  if (!decoded) {
    return std::nullopt;
  }
  return decoded->error;
}

}  // namespace velto
