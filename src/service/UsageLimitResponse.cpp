#include "service/UsageLimitResponse.h"

#include "core/Json.h"

namespace velto {

Result<UsageLimitData> UsageLimitData::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  UsageLimitData data{
      .remaining = reader.required<qint64>(QStringLiteral("remaining")),
      .quota = reader.required<qint64>(QStringLiteral("quota")),
      .currentUsage = reader.required<qint64>(QStringLiteral("currentUsage")),
  };
  return reader.finish(data);
}

QJsonObject UsageLimitData::toJson() const {
  return {{QStringLiteral("remaining"), remaining},
          {QStringLiteral("quota"), quota},
          {QStringLiteral("currentUsage"), currentUsage}};
}

}  // namespace velto
