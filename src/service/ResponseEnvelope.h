#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <utility>

#include "core/Json.h"
#include "core/Result.h"

namespace velto {

// The body of every successful backend answer: {"data": payload}. "data" is required and never
// null; other members are ignored. A failure in the payload is named under "data"
// ("data.folders[0].deleted_at"). Each endpoint names its envelope:
// `using FoldersResponse = ResponseEnvelope<FoldersData>;`.
template <class T>
struct ResponseEnvelope {
  T data;

  // Reads the envelope, its payload with `readPayload` (a `Result<T>(const QJsonValue&)`).
  template <class PayloadReader>
  static Result<ResponseEnvelope> read(const QJsonValue& value, PayloadReader&& readPayload) {
    json::ObjectReader reader(value);
    ResponseEnvelope envelope{
        .data =
            reader.required<T>(QStringLiteral("data"), std::forward<PayloadReader>(readPayload)),
    };
    return reader.finish(std::move(envelope));
  }

  // Reads the payload as json::decode<T> does (T::fromJson for a record).
  static Result<ResponseEnvelope> fromJson(const QJsonValue& value) {
    return read(value, &json::decode<T>);
  }

  QJsonObject toJson() const requires json::Encodable<T> {
    QJsonObject object;
    object.insert(QStringLiteral("data"), json::encode(data));
    return object;
  }

  bool operator==(const ResponseEnvelope&) const = default;
};

}  // namespace velto
