/*
 * Parses the sign-in callback link. It checks the scheme and host without regard to case, requires
 * a fragment that parses as a strict query, and then reads four named items from it. Only a link
 * with a non-empty access token and a non-empty refresh token yields authentication. Any other
 * link yields unknown, after a log line that says why.
 */
#include "service/DeepLinkHandler.h"

#include <QStringList>

#include "core/Log.h"
#include "service/LogLines.h"

namespace velto {

using namespace Qt::StringLiterals;

DeepLinkHandler::DeepLinkType DeepLinkHandler::parse(const QUrl& url) {
  const QString scheme = url.scheme();
  const QString host = url.host();
  for (const Log::Line& line : service_log::parsingLink(scheme, host))
    Log::write(line);

  // Schemes and hosts are case-insensitive (RFC 3986).
  if (scheme.compare(u"rizoder"_s, Qt::CaseInsensitive) != 0 ||
      host.compare(u"auth"_s, Qt::CaseInsensitive) != 0) {
    Log::write(service_log::linkNotMatching());
    return DeepLinkType::unknown();
  }

  const QString fragment = url.fragment(QUrl::FullyEncoded);
  if (!url.hasFragment() || !QUrl(u"?"_s + fragment, QUrl::StrictMode).isValid()) {
    Log::write(service_log::fragmentNotParsed());
    return DeepLinkType::unknown();
  }

  std::optional<QString> accessToken, refreshToken, expiresAt, expiresIn;
  // Splitting an empty string would give one empty item, so an empty fragment gives no items.
  const QStringList items = fragment.isEmpty() ? QStringList() : fragment.split(u'&');
  for (const QString& item : items) {
    // Only the first "=" splits, so "a=b=c" gives the name "a" and the value "b=c".
    const qsizetype equals = item.indexOf(u'=');
    // The name and the value are percent-decoded after splitting, so an encoded "=" or "&" stays
    // inside them.
    const QString name =
        QUrl::fromPercentEncoding(item.left(equals < 0 ? item.size() : equals).toUtf8());
    // An item without "=" has no value, and still replaces an earlier one.
    const std::optional<QString> value =
        equals < 0
            ? std::nullopt
            : std::optional<QString>(QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8()));
    // A repeated name keeps its last value, and unknown names are skipped.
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

  // A token given with an empty value, such as "access_token=", counts as missing.
  if (accessToken && !accessToken->isEmpty() && refreshToken && !refreshToken->isEmpty()) {
    Log::write(service_log::tokensParsed());
    return DeepLinkType::authentication({*accessToken, *refreshToken, expiresAt, expiresIn});
  }
  // The log is told whether each token was present at all, even when it was empty.
  for (const Log::Line& line :
       service_log::tokensMissing(accessToken.has_value(), refreshToken.has_value()))
    Log::write(line);
  return DeepLinkType::unknown();
}

}  // namespace velto
