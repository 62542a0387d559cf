#include "workspace/BridgeParams.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace velto::bridge {

std::optional<QJsonObject> objectParams(const std::optional<QJsonValue>& params) {
  if (!params || !params->isObject()) return std::nullopt;
  return params->toObject();
}

std::optional<QString> textParams(const std::optional<QJsonValue>& params) {
  if (!params || !params->isString()) return std::nullopt;
  return params->toString();
}

std::optional<QString> readString(const QJsonObject& object, QStringView key) {
  const QJsonValue value = object.value(key);
  if (!value.isString()) return std::nullopt;
  return value.toString();
}

std::optional<QJsonObject> readObject(const QJsonObject& object, QStringView key) {
  const QJsonValue value = object.value(key);
  if (!value.isObject()) return std::nullopt;
  return value.toObject();
}

std::optional<qint64> readInteger(const QJsonObject& object, QStringView key) {
  return integerValue(object.value(key));
}

std::optional<qint64> integerValue(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  // Qt keeps whole numbers that fit as integers and gives the default for a double that is not
  // a whole number inside qint64: two defaults tell that apart from a value equal to one.
  const qint64 integer = value.toInteger(0);
  if (integer != value.toInteger(1)) return std::nullopt;
  return integer;
}

QString describe(const std::optional<QJsonValue>& value) {
  if (!value || value->isUndefined()) return u"none"_s;
  // A scalar has no document of its own: write it as the one element of an array.
  QJsonArray wrapper;
  wrapper.append(*value);
  const QString text = QString::fromUtf8(QJsonDocument(wrapper).toJson(QJsonDocument::Compact));
  return text.mid(1, text.size() - 2);
}

QString describe(const std::optional<QString>& text) {
  return text ? *text : u"none"_s;
}

}  // namespace velto::bridge
