#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <optional>

// How the bridge's methods read the page's "params". A value of another JSON type counts as
// missing (a JSON null too: it is present, but of the wrong type), and "params" that are absent
// and "params" that are null stay apart in BridgeCall.
namespace velto::bridge {

// "params" as an object; nothing when absent, null or of another type.
std::optional<QJsonObject> objectParams(const std::optional<QJsonValue>& params);
// "params" as a text; nothing when absent, null or of another type.
std::optional<QString> textParams(const std::optional<QJsonValue>& params);

// A member that must be a string.
std::optional<QString> readString(const QJsonObject& object, QStringView key);
// A member that must be an object.
std::optional<QJsonObject> readObject(const QJsonObject& object, QStringView key);
// A member that must be a JSON number with an integral value inside qint64: 3 and 3.0 are 3;
// 3.5, 1e20 and "7" are no integers.
std::optional<qint64> readInteger(const QJsonObject& object, QStringView key);
std::optional<qint64> integerValue(const QJsonValue& value);

// A value as compact JSON ("f1" with its quotes, null, 7, {"id":"d1"}); "none" when absent.
QString describe(const std::optional<QJsonValue>& value);
// A text as it is; "none" when absent.
QString describe(const std::optional<QString>& text);

}  // namespace velto::bridge
