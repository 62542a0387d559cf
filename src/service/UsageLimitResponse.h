#pragma once

#include <QJsonObject>

#include "core/Result.h"

namespace velto {

struct UsageLimitData {
  qint64 remaining = 0;
  qint64 quota = 0;
  qint64 currentUsage = 0;

  static Result<UsageLimitData> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
  bool operator==(const UsageLimitData&) const = default;
};

struct UsageLimitResponse {
  UsageLimitData data;

  static Result<UsageLimitResponse> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
  bool operator==(const UsageLimitResponse&) const = default;
};

}  // namespace velto
