#pragma once

#include <QJsonObject>

#include "core/Result.h"
#include "service/ResponseEnvelope.h"

namespace velto {

struct UsageLimitData {
  qint64 remaining = 0;
  qint64 quota = 0;
  qint64 currentUsage = 0;

  static Result<UsageLimitData> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
  bool operator==(const UsageLimitData&) const = default;
};

using UsageLimitResponse = ResponseEnvelope<UsageLimitData>;

}  // namespace velto
