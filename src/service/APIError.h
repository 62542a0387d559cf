#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/Result.h"

namespace velto {

struct APIErrorDetail {
  QString code;
  QString message;
  std::optional<QStringList> details;
  qint64 timestamp = 0;

  static Result<APIErrorDetail> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
  bool operator==(const APIErrorDetail&) const = default;
};

// The error body the backend sends with a failure status.
struct APIError {
  APIErrorDetail error;

  static Result<APIError> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
  bool operator==(const APIError&) const = default;

  // The body's error, or nothing when the body is not a complete APIError.
  static std::optional<APIErrorDetail> fromBody(QByteArrayView body);
};

}  // namespace velto
