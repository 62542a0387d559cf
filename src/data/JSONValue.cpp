/*
 * Converts between Qt's JSON values and the typed JSONValue variant, in both directions. fromJson
 * maps each Qt kind to one alternative of the variant. It recurses into objects and arrays with
 * one less depth, putting the key or index in front of any nested error. anyValue walks the
 * variant back into Qt values, and the two dictionary helpers apply these conversions key by key
 * to a content map.
 */
#include "data/JSONValue.h"

#include <QJsonArray>
#include <QVariant>
#include <limits>

namespace velto {

namespace {

// Qt reports LongLong for a JSON number stored as an integer, so 2 stays whole while 2.5 decodes
// as a double.
bool holdsInteger(const QJsonValue& value) {
  return value.toVariant().typeId() == QMetaType::LongLong;
}

}  // namespace

Result<JSONValue> JSONValue::fromJson(const QJsonValue& value, int maxDepth) {
  switch (value.type()) {
    case QJsonValue::String:
      return JSONValue(value.toString());
    case QJsonValue::Double:
      if (holdsInteger(value)) return JSONValue(value.toInteger());
      return JSONValue(value.toDouble());
    case QJsonValue::Bool:
      return JSONValue(value.toBool());
    case QJsonValue::Object:
    case QJsonValue::Array:
      break;
    case QJsonValue::Null:
      return JSONValue();
    case QJsonValue::Undefined:
      return fail(json::DecodingError{{}, QStringLiteral("Cannot decode JSONValue")});
  }
  // Only containers are checked, so a scalar decodes even at depth 0. With maxDepth 1, an object
  // of scalars passes, but an object holding an array fails.
  if (maxDepth <= 0) {
    return fail(json::DecodingError{{}, QStringLiteral("is nested too deeply")});
  }
  if (value.isObject()) {
    const QJsonObject object = value.toObject();
    Object members;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
      auto member = fromJson(it.value(), maxDepth - 1);
      // Errors carry their path: a too-deep value under key "a" is reported with "a" in front.
      if (!member) return fail(json::detail::prefixed(member.error(), it.key()));
      members.insert(it.key(), std::move(*member));
    }
    return JSONValue(std::move(members));
  }
  const QJsonArray array = value.toArray();
  Array elements;
  elements.reserve(array.size());
  for (qsizetype i = 0; i < array.size(); ++i) {
    auto element = fromJson(array.at(i), maxDepth - 1);
    if (!element) {
      // Array positions appear in the path as [2] and the like.
      return fail(json::detail::prefixed(element.error(), QStringLiteral("[%1]").arg(i)));
    }
    elements.append(std::move(*element));
  }
  return JSONValue(std::move(elements));
}

QJsonValue JSONValue::toJson() const {
  return anyValue();
}

JSONValue JSONValue::fromAny(const QJsonValue& value) {
  // Free values come from our own memory or from Qt's parser, which nests at most 1024 deep;
  // every kind they hold decodes, and only an absent value does not.
  auto converted = fromJson(value, std::numeric_limits<int>::max());
  // A failed conversion gives null rather than an error.
  return converted ? *converted : JSONValue();
}

QJsonValue JSONValue::anyValue() const {
  return std::visit(
      [](const auto& v) -> QJsonValue {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Object>) {
          return anyDictionary(v);
        } else if constexpr (std::is_same_v<T, Array>) {
          QJsonArray array;
          for (const JSONValue& element : v)
            array.append(element.anyValue());
          return array;
        } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
          return QJsonValue::Null;
        } else {
          // The remaining alternatives are QString, qint64, double and bool, and QJsonValue
          // constructs each of them directly.
          return QJsonValue(v);
        }
      },
      value_);
}

ContentMap JSONValue::anyDictionary(const Object& object) {
  ContentMap map;
  for (auto it = object.constBegin(); it != object.constEnd(); ++it)
    map.insert(it.key(), it.value().anyValue());
  return map;
}

JSONValue::Object JSONValue::jsonDictionary(const ContentMap& map) {
  Object object;
  for (auto it = map.constBegin(); it != map.constEnd(); ++it)
    object.insert(it.key(), fromAny(it.value()));
  return object;
}

}  // namespace velto
