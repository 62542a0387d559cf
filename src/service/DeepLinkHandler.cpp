#include "service/DeepLinkHandler.h"

#include <QStringList>

#include "core/Log.h"

namespace velto {

using namespace Qt::StringLiterals;

DeepLinkHandler::DeepLinkType DeepLinkHandler::parse(const QUrl& url) {
  const QString scheme = url.scheme();
  const QString host = url.host();
  Log::write(u"🔍 DeepLinkHandler - Parsing URL:"_s);
  Log::write(u"   Scheme: "_s + (scheme.isEmpty() ? u"nil"_s : scheme));
  Log::write(u"   Host: "_s + (host.isEmpty() ? u"nil"_s : host));

  // Schemes and hosts are case-insensitive (RFC 3986).
  if (scheme.compare(u"rizoder"_s, Qt::CaseInsensitive) != 0 ||
      host.compare(u"auth"_s, Qt::CaseInsensitive) != 0) {
    Log::write(u"⚠️ URL doesn't match expected pattern (rizoder://auth)"_s);
    return DeepLinkType::unknown();
  }

  const QString fragment = url.fragment(QUrl::FullyEncoded);
  if (!url.hasFragment() || !QUrl(u"?"_s + fragment, QUrl::StrictMode).isValid()) {
    Log::write(u"⚠️ Failed to parse URL fragment"_s);
    return DeepLinkType::unknown();
  }

  std::optional<QString> accessToken, refreshToken, expiresAt, expiresIn;
  const QStringList items = fragment.isEmpty() ? QStringList() : fragment.split(u'&');
  for (const QString& item : items) {
    const qsizetype equals = item.indexOf(u'=');
    const QString name =
        QUrl::fromPercentEncoding(item.left(equals < 0 ? item.size() : equals).toUtf8());
    // An item without "=" has no value, and still replaces an earlier one.
    const std::optional<QString> value =
        equals < 0
            ? std::nullopt
            : std::optional<QString>(QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8()));
    if (name == u"access_token") {
      accessToken = value;
    } else if (name == u"refresh_token") {
      refreshToken = value;
    } else if (name == u"expires_at") {
      expiresAt = value;
    } else if (name == u"expires_in") {
      expiresIn = value;
    }
  }

  if (accessToken && !accessToken->isEmpty() && refreshToken && !refreshToken->isEmpty()) {
    Log::write(u"✅ Successfully parsed authentication tokens"_s);
    return DeepLinkType::authentication({*accessToken, *refreshToken, expiresAt, expiresIn});
  }
  Log::write(u"⚠️ Missing required tokens"_s);
  Log::write(u"   Access token present: "_s + (accessToken ? u"true"_s : u"false"_s));
  Log::write(u"   Refresh token present: "_s + (refreshToken ? u"true"_s : u"false"_s));
  return DeepLinkType::unknown();
}

}  // namespace velto
