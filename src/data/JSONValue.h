#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <variant>

#include "core/Json.h"
#include "core/Result.h"

namespace velto {

// A document's rich-text body in memory: free JSON values by key. Qt keeps every whole number
// in the 64-bit range as an integer and every other number as a double, so the kinds of the
// wire survive.
using ContentMap = QJsonObject;

// The typed JSON value through which a document's content_json crosses the wire.
class JSONValue {
 public:
  using Object = QMap<QString, JSONValue>;
  using Array = QList<JSONValue>;
  using Value = std::variant<QString, qint64, double, bool, Object, Array, std::nullptr_t>;

  JSONValue() : value_(nullptr) {}
  JSONValue(Value value) : value_(std::move(value)) {}  // NOLINT

  // Strings, whole numbers in range (also 2.0 or 2e0), other numbers, Booleans, objects, arrays
  // and null, in that order of preference. Values nested deeper than maxDepth are refused, so a
  // hostile document cannot exhaust the stack.
  static Result<JSONValue> fromJson(const QJsonValue& value, int maxDepth = json::kMaxDepth);
  QJsonValue toJson() const;

  // Conversions from and to the free values of a content map. An absent value gives null.
  static JSONValue fromAny(const QJsonValue& value);
  QJsonValue anyValue() const;
  static ContentMap anyDictionary(const Object& object);
  static Object jsonDictionary(const ContentMap& map);

  const Value& value() const { return value_; }

 private:
  Value value_;
};

}  // namespace velto
