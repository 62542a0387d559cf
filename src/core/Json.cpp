#include "core/Json.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace velto::json {
namespace {

// Largest magnitude up to which every integer is exact in a double.
constexpr double kExactIntegerLimit = 9007199254740992.0;

bool nestsDeeperThan(const QJsonValue& value, int depthLeft) {
  if (!value.isObject() && !value.isArray()) {
    return false;
  }
  if (depthLeft == 0) {
    return true;
  }
  if (value.isObject()) {
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
      if (nestsDeeperThan(it.value(), depthLeft - 1)) return true;
    }
    return false;
  }
  const QJsonArray array = value.toArray();
  for (const QJsonValue& element : array) {
    if (nestsDeeperThan(element, depthLeft - 1)) return true;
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
  QJsonParseError parseError;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), bytes.size()), &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    return fail(DecodingError{{},
                              QStringLiteral("is not valid JSON (%1 at offset %2)")
                                  .arg(parseError.errorString())
                                  .arg(parseError.offset)});
  }
  const QJsonValue value =
      document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
  if (nestsDeeperThan(value, maxDepth)) {
    return fail(DecodingError{{}, QStringLiteral("is nested too deeply")});
  }
  return value;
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
