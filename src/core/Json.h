#pragma once

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <concepts>
#include <functional>
#include <optional>

#include "core/Result.h"

// Strict JSON decoding and encoding of wire records. A record decodes itself with
// `static Result<T> fromJson(const QJsonValue&)` (usually through an ObjectReader) and encodes
// itself with `QJsonObject toJson() const`.
namespace velto::json {

// How deep outside JSON may nest; deeper documents are refused before anything walks them.
inline constexpr int kMaxDepth = 128;

struct DecodingError {
  QString path;    // where it failed: "data.currentUsage", "edits[2].id"; empty for the whole
  QString reason;  // "is missing", "is not an integer", ...

  QString description() const;
  bool operator==(const DecodingError&) const = default;
};

template <class T>
concept Decodable = requires(const QJsonValue& value) {
  { T::fromJson(value) } -> std::same_as<Result<T>>;
};

template <class T>
concept Encodable = requires(const T& record) {
  { record.toJson() } -> std::convertible_to<QJsonValue>;
};

// Parses a JSON text (an object or an array at the top) with the nesting limit.
Result<QJsonValue> parse(QByteArrayView bytes, int maxDepth = kMaxDepth);

// The value of an object that is exactly one string member with this key (`{"delta": "…"}`),
// read without building a document; nothing when the text is anything else, including text the
// parser would refuse, so the caller then reads it the general way. Streams send thousands of
// these small objects.
std::optional<QString> onlyStringMember(QByteArrayView bytes, QLatin1StringView key);

namespace detail {
DecodingError mismatch(const char* expected);
Result<qint64> decodeInteger(const QJsonValue& value);
Error prefixed(const Error& error, const QString& prefix);
}  // namespace detail

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<QList<T>> : std::true_type {
  using Element = T;
};

// Decodes one value. Integers must be integral and exact (up to 2^53 when they arrive as
// floating point); null is never a value of a required type.
template <class T>
Result<T> decode(const QJsonValue& value) {
  if constexpr (std::same_as<T, QJsonValue>) {
    return value;
  } else if constexpr (std::same_as<T, QString>) {
    if (!value.isString()) return fail(detail::mismatch("a string"));
    return value.toString();
  } else if constexpr (std::same_as<T, qint64>) {
    return detail::decodeInteger(value);
  } else if constexpr (std::same_as<T, double>) {
    if (!value.isDouble()) return fail(detail::mismatch("a number"));
    return value.toDouble();
  } else if constexpr (std::same_as<T, bool>) {
    if (!value.isBool()) return fail(detail::mismatch("a Boolean"));
    return value.toBool();
  } else if constexpr (std::same_as<T, QJsonObject>) {
    if (!value.isObject()) return fail(detail::mismatch("an object"));
    return value.toObject();
  } else if constexpr (std::same_as<T, QJsonArray>) {
    if (!value.isArray()) return fail(detail::mismatch("a list"));
    return value.toArray();
  } else if constexpr (IsList<T>::value) {
    if (!value.isArray()) return fail(detail::mismatch("a list"));
    const QJsonArray array = value.toArray();
    T list;
    list.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
      auto element = decode<typename IsList<T>::Element>(array.at(i));
      if (!element) {
        return fail(detail::prefixed(element.error(), QStringLiteral("[%1]").arg(i)));
      }
      list.append(std::move(*element));
    }
    return list;
  } else {
    static_assert(Decodable<T>, "no JSON decoding for this type");
    return T::fromJson(value);
  }
}

// Parses and decodes a whole body.
template <class T>
Result<T> decodeBytes(QByteArrayView bytes) {
  auto value = parse(bytes);
  if (!value) return fail(value.error());
  return decode<T>(*value);
}

// Reads the keys of one object and keeps the first failure, so a record's fromJson reads like
// its key table and ends with finish(). Keys are QStrings or, with no string built for a lookup,
// Latin-1 literals ("delta"_L1).
class ObjectReader {
 public:
  explicit ObjectReader(const QJsonValue& value);

  template <class T>
  T required(const QString& key) {
    return requiredAt<T>(key, &decode<T>);
  }
  template <class T>
  T required(QLatin1StringView key) {
    return requiredAt<T>(key, &decode<T>);
  }

  // The same, with the value read by `read` (a `Result<T>(const QJsonValue&)`) in place of
  // decode<T>; its failures are named under the key as well.
  template <class T, class Read>
  T required(const QString& key, Read&& read) {
    return requiredAt<T>(key, std::forward<Read>(read));
  }
  template <class T, class Read>
  T required(QLatin1StringView key, Read&& read) {
    return requiredAt<T>(key, std::forward<Read>(read));
  }

  // A missing key and null both read as absent.
  template <class T>
  std::optional<T> optional(const QString& key) {
    return optionalAt<T>(key);
  }
  template <class T>
  std::optional<T> optional(QLatin1StringView key) {
    return optionalAt<T>(key);
  }

  bool contains(const QString& key) const { return object_.contains(key); }
  const QJsonObject& object() const { return object_; }
  bool failed() const { return error_.has_value(); }

  template <class T>
  Result<T> finish(T value) const {
    if (error_) return fail(*error_);
    return value;
  }

 private:
  template <class T, class Key, class Read>
  T requiredAt(const Key& key, Read&& read) {
    if (failed()) return T{};
    const auto found = object_.constFind(key);
    if (found == object_.constEnd()) {
      error_ = DecodingError{QString(key), QStringLiteral("is missing")};
      return T{};
    }
    if (found->isNull() && !std::same_as<T, QJsonValue>) {
      error_ = DecodingError{QString(key), QStringLiteral("is null")};
      return T{};
    }
    return take<T>(key, *found, read);
  }

  template <class T, class Key>
  std::optional<T> optionalAt(const Key& key) {
    if (failed()) return std::nullopt;
    const auto found = object_.constFind(key);
    if (found == object_.constEnd() || found->isNull()) return std::nullopt;
    return take<T>(key, *found, &decode<T>);
  }

  template <class T, class Key, class Read>
  T take(const Key& key, const QJsonValue& value, Read&& read) {
    Result<T> decoded = std::invoke(read, value);
    if (!decoded) {
      error_ = detail::prefixed(decoded.error(), QString(key));
      return T{};
    }
    return std::move(*decoded);
  }

  QJsonObject object_;
  std::optional<Error> error_;
};

template <class T>
QJsonValue encode(const T& value) {
  if constexpr (IsList<T>::value) {
    QJsonArray array;
    for (const auto& element : value)
      array.append(encode(element));
    return array;
  } else if constexpr (Encodable<T>) {
    return value.toJson();
  } else {
    return QJsonValue(value);
  }
}

// Optional keys are left out when they have no value.
template <class T>
void insertOptional(QJsonObject& object, const QString& key, const std::optional<T>& value) {
  if (value) object.insert(key, encode(*value));
}

}  // namespace velto::json
