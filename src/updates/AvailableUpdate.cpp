#include "updates/AvailableUpdate.h"

#include <QRegularExpression>

#include "core/Json.h"
#include "core/Settings.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

Result<QVersionNumber> readVersion(const QJsonValue& value) {
  auto text = json::decode<QString>(value);
  if (!text) return fail(text.error());
  const auto version = parseReleaseVersion(*text);
  if (!version) return fail(json::DecodingError{{}, u"is not a version of dotted numbers"_s});
  return *version;
}

Result<QUrl> readPageUrl(const QJsonValue& value) {
  auto text = json::decode<QString>(value);
  if (!text) return fail(text.error());
  const QUrl url(*text, QUrl::StrictMode);
  // https, or http on this machine (a feed served on loopback, as the local stand-in's).
  if (!url.isValid() || !isSecureServiceUrl(url)) {
    return fail(json::DecodingError{{}, u"is not an https address"_s});
  }
  return url;
}

}  // namespace

Result<AvailableUpdate> AvailableUpdate::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return fail(json::DecodingError{{}, u"is not an object"_s});
  json::ObjectReader reader(value);
  AvailableUpdate update;
  update.version = reader.required<QVersionNumber>("version"_L1, &readVersion);
  update.pageUrl = reader.required<QUrl>("pageUrl"_L1, &readPageUrl);
  update.notes = reader.optional<QString>("notes"_L1).value_or(QString());
  return reader.finish(std::move(update));
}

std::optional<QVersionNumber> parseReleaseVersion(const QString& text) {
  static const QRegularExpression dotted(u"^[0-9]{1,9}(\\.[0-9]{1,9})*$"_s);
  if (!dotted.match(text).hasMatch()) return std::nullopt;
  return QVersionNumber::fromString(text);
}

bool isNewerRelease(const QVersionNumber& candidate, const QVersionNumber& current) {
  return QVersionNumber::compare(candidate.normalized(), current.normalized()) > 0;
}

}  // namespace velto
