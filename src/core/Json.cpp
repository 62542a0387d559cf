#include "core/Json.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>
#include <cstring>

namespace velto::json {
namespace {

// Largest magnitude up to which every integer is exact in a double.
constexpr double kExactIntegerLimit = 9007199254740992.0;

// Whether objects and arrays nest deeper than `maxDepth` in a JSON text, read from its bytes:
// brackets inside strings (escapes included) do not count. Exact for valid JSON; for anything
// else the parser has the last word.
bool nestsDeeperThan(QByteArrayView bytes, int maxDepth) {
  // Every level opens with a bracket: a text with no more opening brackets than the limit (in
  // strings or not) cannot pass it. Most texts are told by this count alone, which the
  // compiler vectorises.
  qsizetype opening = 0;
  for (const char c : bytes) {
    opening += (c == '{') + (c == '[');
  }
  if (opening <= maxDepth) return false;
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  int depth = 0;
  while (at < end) {
    switch (*at++) {
      case '[':
      case '{':
        if (++depth > maxDepth) return true;
        break;
      case ']':
      case '}':
        --depth;
        break;
      case '"':
        // To the closing quote: the first one after an even run of backslashes.
        for (;;) {
          const auto* quote = static_cast<const char*>(std::memchr(at, '"', end - at));
          if (!quote) return false;
          const char* backslash = quote;
          while (backslash > at && backslash[-1] == '\\')
            --backslash;
          at = quote + 1;
          if ((quote - backslash) % 2 == 0) break;
        }
        break;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

QString DecodingError::description() const {
  if (path.isEmpty()) {
    return QStringLiteral("The data couldn't be read because it %1.").arg(reason);
  }
  return QStringLiteral("The data couldn't be read because \"%1\" %2.").arg(path, reason);
}

Result<QJsonValue> parse(QByteArrayView bytes, int maxDepth) {
  // The depth is read from the bytes first. A text found too deep is still parsed, to name it
  // malformed when it is (Qt's parser stops at its own limit, 1024).
  const bool tooDeep = nestsDeeperThan(bytes, maxDepth);
  QJsonParseError parseError;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), bytes.size()), &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    return fail(DecodingError{{},
                              QStringLiteral("is not valid JSON (%1 at offset %2)")
                                  .arg(parseError.errorString())
                                  .arg(parseError.offset)});
  }
  if (tooDeep) {
    return fail(DecodingError{{}, QStringLiteral("is nested too deeply")});
  }
  return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

ObjectReader::ObjectReader(const QJsonValue& value) {
  if (value.isObject()) {
    object_ = value.toObject();
  } else {
    error_ = detail::mismatch("an object");
  }
}

namespace detail {

DecodingError mismatch(const char* expected) {
  return DecodingError{{}, QStringLiteral("is not %1").arg(QLatin1String(expected))};
}

Result<qint64> decodeInteger(const QJsonValue& value) {
  if (!value.isDouble()) {
    return fail(mismatch("an integer"));
  }
  // Integer literals are held exactly; only values that arrived in floating point need care.
  if (value.toVariant().typeId() == QMetaType::LongLong) {
    return value.toInteger();
  }
  const double number = value.toDouble();
  if (!std::isfinite(number) || std::trunc(number) != number ||
      std::fabs(number) > kExactIntegerLimit) {
    return fail(mismatch("an integer"));
  }
  return static_cast<qint64>(number);
}

Error prefixed(const Error& error, const QString& prefix) {
  const auto* decoding = error.as<DecodingError>();
  if (!decoding) {
    return error;
  }
  QString path = prefix;
  if (!decoding->path.isEmpty()) {
    if (!decoding->path.startsWith(u'[')) path += u'.';
    path += decoding->path;
  }
  return DecodingError{path, decoding->reason};
}

}  // namespace detail
}  // namespace velto::json
