#include "updates/HttpsUpdateFeed.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "core/Json.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "service/HttpExchange.h"
#include "service/TransportError.h"
#include "updates/LogLines.h"
#include "updates/UpdateFeedError.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

// One request to the feed and the reason Velto broke it off, if it did.
struct Fetch {
  QPointer<QNetworkReply> reply;
  std::optional<Error> refusal;
};

bool sameOrigin(const QUrl& a, const QUrl& b) {
  const int defaultPort = a.scheme() == "https"_L1 ? 443 : 80;
  return a.scheme() == b.scheme() && a.host() == b.host() &&
         a.port(defaultPort) == b.port(defaultPort);
}

std::optional<Error> checkFeedUrl(const QUrl& url) {
  if (url.isEmpty()) {
    return ConfigurationError{u"No update feed is configured."_s};
  }
  if (!isSecureServiceUrl(url)) {
    return ConfigurationError{u"The update feed must be an https address."_s};
  }
  return std::nullopt;
}

// Sends the request; the reply is broken off on a redirect out of the feed's origin, past
// kMaxBytes and at the time-out, each with its refusal kept in the fetch.
std::shared_ptr<Fetch> send(QNetworkAccessManager& network, const QUrl& url,
                            std::chrono::milliseconds timeout) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setRawHeader("Accept", "application/json");
  auto fetch = std::make_shared<Fetch>();
  QNetworkReply* reply = network.get(request);
  fetch->reply = reply;
  // The reply's connections hold the fetch: they may outlive the caller's wait.
  const auto refuse = [fetch, reply](Error error) {
    if (fetch->refusal || reply->isFinished()) return;
    fetch->refusal = std::move(error);
    reply->abort();
  };
  QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, url, refuse](const QUrl& to) {
    if (sameOrigin(url, to) && isSecureServiceUrl(to)) {
      emit reply->redirectAllowed();
      return;
    }
    refuse(UpdateFeedError{UpdateFeedError::Kind::refusedRedirect,
                           u"The update feed redirected to another address."_s});
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, refuse] {
    if (reply->bytesAvailable() > HttpsUpdateFeed::kMaxBytes) {
      refuse(UpdateFeedError{UpdateFeedError::Kind::tooLarge,
                             u"The update feed is larger than 64 KiB."_s});
    }
  });
  auto* deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  QObject::connect(deadline, &QTimer::timeout, reply,
                   [refuse] { refuse(TransportError::timedOut()); });
  deadline->start(timeout);
  return fetch;
}

Result<AvailableUpdate> read(const Fetch& fetch) {
  QNetworkReply& reply = *fetch.reply;
  reply.deleteLater();
  if (fetch.refusal) return fail(*fetch.refusal);
  if (auto transport = TransportError::of(reply)) return fail(*transport);
  const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status != 200) {
    return fail(UpdateFeedError{UpdateFeedError::Kind::unexpectedStatus,
                                u"The update feed answered with status %1."_s.arg(status)});
  }
  const QByteArray body = reply.readAll();
  if (body.size() > HttpsUpdateFeed::kMaxBytes) {
    return fail(UpdateFeedError{UpdateFeedError::Kind::tooLarge,
                                u"The update feed is larger than 64 KiB."_s});
  }
  return json::decodeBytes<AvailableUpdate>(body);
}

}  // namespace

HttpsUpdateFeed::HttpsUpdateFeed(QNetworkAccessManager& network, const Settings& settings,
                                 std::chrono::milliseconds timeout)
    : network_(network), settings_(settings), timeout_(timeout) {}

QCoro::Task<Result<AvailableUpdate>> HttpsUpdateFeed::latest() {
  const QUrl url = settings_.updatesFeedUrl();
  if (const auto refused = checkFeedUrl(url)) {
    co_return fail(*refused);
  }
  Log::write(updates_log::checking(Log::redactUrl(url)));
  const std::shared_ptr<Fetch> fetch = send(network_, url, timeout_);
  ReplyEnd ended(fetch->reply.data());
  co_await ended;
  if (!fetch->reply) {
    co_return fail(TransportError::cancelled());
  }
  co_return read(*fetch);
}

}  // namespace velto
