/*
 * Every authorised request to the backend goes through here. send() takes a token from the
 * TokenProvider, checks the path, builds the request, waits for the whole reply and resends once
 * with a renewed token after a 401. The endpoint methods wrap send() and map the status through
 * their StatusTable. Completion streams take the same steps in runStream, which hands the reply to
 * CompletionStreamReader and lets it call back once for a renewed attempt. noteAnswer keeps
 * failing_ across all plain requests so that answeredAgain fires on the first success after an
 * outage.
 */
#include "service/BackendAPIClient.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "core/Json.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/Unicode.h"
#include "service/APIError.h"
#include "service/BackendAPIError.h"
#include "service/CompletionStreamReader.h"
#include "service/HttpExchange.h"
#include "service/LogLines.h"
#include "service/StatusTable.h"
#include "service/TokenProvider.h"
#include "service/TransportError.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

// The prompt limit stays file-local, while kMaxContextLength is public in the header.
constexpr qsizetype kMaxPromptLength = 300'000;

const StatusTable kFetchUsageLimits{.serverErrorFallback =
                                        u"Failed to retrieve usage information"_s};
const StatusTable kUpdateEditStatus{.invalidRequestOn400 = true,
                                    .invalidRequestFallback = u"Invalid request"_s,
                                    .notFound = u"Edit not found"_s,
                                    .serverErrorFallback = u"Internal server error"_s};

// The request limits, checked in this order; the first that fails is logged and reported.
std::optional<BackendAPIError> checkLimits(const CompletionRequest& request,
                                           const RequestLengths& lengths) {
  const qsizetype contextLength = lengths.context;
  // The checks run in a fixed order: context length, empty prompt, prompt length, then session id.
  // A request that breaks several rules reports only the first, so an empty prompt with an
  // oversized context is reported as too long.
  if (contextLength > BackendAPIClient::kMaxContextLength) {
    Log::write(service_log::contextTooLong(contextLength));
    return BackendAPIError::invalidRequest(
        u"Context exceeds maximum length"_s,
        QStringList{u"Context has %1 characters, maximum is 50000"_s.arg(contextLength)});
  }
  if (request.userPrompt.isEmpty()) {
    Log::write(service_log::promptEmpty());
    return BackendAPIError::invalidRequest(u"Prompt cannot be empty"_s);
  }
  const qsizetype promptLength = lengths.prompt;
  if (promptLength > kMaxPromptLength) {
    Log::write(service_log::promptTooLong(promptLength));
    return BackendAPIError::invalidRequest(
        u"Prompt exceeds maximum length"_s,
        QStringList{u"Prompt has %1 characters, maximum is 300000"_s.arg(promptLength)});
  }
  // A missing session id and an empty one are both accepted without a UUID check; only non-empty
  // text must pass isStrictUuid.
  const QString sessionId = request.chatSessionId.value_or(QString());
  if (!sessionId.isEmpty() && !isStrictUuid(sessionId)) {
    Log::write(service_log::sessionIdInvalid(sessionId));
    return BackendAPIError::invalidRequest(
        u"Invalid chat session ID format"_s,
        QStringList{u"Session ID '%1' is not a valid UUID"_s.arg(sessionId)});
  }
  return std::nullopt;
}

std::optional<QByteArray> jsonBytes(const std::optional<QJsonObject>& body) {
  // No body gives no bytes, so the exchange sends the request without one.
  if (!body) return std::nullopt;
  return QJsonDocument(*body).toJson(QJsonDocument::Compact);
}

void logStreamRequest(const QUrl& url, const CompletionRequest& request,
                      const RequestLengths& lengths) {
  Log::write(service_log::creatingStreamRequest());
  Log::write(service_log::requestUrl(Log::redactUrl(url)));
  Log::write(service_log::requestPromptLength(lengths.prompt));
  Log::write(service_log::requestContextLength(lengths.context));
  Log::write(service_log::requestHasScreenshot(request.screenshot.has_value()));
  // A missing voice list is logged as "none"; a present list is joined with ", ", so an empty list
  // logs as empty text.
  Log::write(service_log::requestVoiceIds(
      request.voiceVersionIds ? request.voiceVersionIds->join(u", "_s) : u"none"_s));
  Log::write(service_log::requestChatSessionId(request.chatSessionId.value_or(u"none"_s)));
}

}  // namespace

ApiPath& ApiPath::id(const QString& id) {
  // "." and ".." pass through percent-encoding unchanged, because the dot is unreserved, and would
  // read as path steps rather than an id. The text is still appended, and once valid_ is false it
  // stays false for the path's lifetime.
  if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) {
    valid_ = false;
  }
  // Every reserved character is encoded, so "a/b" becomes the single segment "a%2Fb".
  text_ += QString::fromLatin1(QUrl::toPercentEncoding(id));
  return *this;
}

ApiPath& ApiPath::append(const QString& literal) {
  text_ += literal;
  return *this;
}

ApiPath& ApiPath::query(const QString& name, const QString& value) {
  // std::exchange returns the previous flag, so the first item gets '?' and each later one '&'.
  // For example, query("q", "c++") then query("n", "2") gives "?q=c%2B%2B&n=2".
  text_ += std::exchange(hasQuery_, true) ? u'&' : u'?';
  text_ += QString::fromLatin1(QUrl::toPercentEncoding(name)) + u'=' +
           QString::fromLatin1(QUrl::toPercentEncoding(value));
  return *this;
}

BackendAPIClient::BackendAPIClient(QUrl baseUrl, TokenProvider& tokens)
    : baseUrl_(std::move(baseUrl)),
      tokens_(tokens),
      network_(std::make_unique<QNetworkAccessManager>()) {
  // Manual redirects on the manager are the default for every request; buildRequest also sets them
  // on each request.
  network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// The network goes first, while the rest of the client is whole: its requests still in flight
// end as cancelled, and their callers resume against a client that can still answer them.
BackendAPIClient::~BackendAPIClient() {
  network_.reset();
}

QCoro::Task<Result<QString>> BackendAPIClient::authorize() {
  // The address is checked before a token is asked for, so no token is fetched for a backend that
  // isBecureServiceUrl rejects.
  if (!isSecureServiceUrl(baseUrl_)) {
    co_return fail(ConfigurationError{
        u"The backend address must use https: %1"_s.arg(Log::redactUrl(baseUrl_))});
  }
  co_return co_await tokens_.getAccessToken();
}

QNetworkRequest BackendAPIClient::buildRequest(const QString& path, const QString& token,
                                               bool hasJsonBody) const {
  QNetworkRequest http(QUrl(baseUrl_.toString() + path, QUrl::StrictMode));
  // The timeout counts milliseconds without progress, not the total length of the exchange.
  http.setTransferTimeout(int(requestTimeout_.count()));
  // The bearer token must never follow a redirect, to another origin or anywhere else.
  http.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                    QNetworkRequest::ManualRedirectPolicy);
  http.setRawHeader("Authorization", "Bearer " + token.toUtf8());
  if (hasJsonBody) {
    http.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
  }
  return http;
}

QCoro::Task<Result<HttpReply>> BackendAPIClient::exchangeWith(const BackendRequest& request,
                                                              const QString& token) {
  // network_ is null only once the destructor has released it; a coroutine resuming after that
  // ends as cancelled without building a request.
  if (!network_) co_return fail(TransportError::cancelled());
  const QNetworkRequest http =
      buildRequest(request.path.text(), token, request.jsonBody.has_value());
  auto body = jsonBytes(request.jsonBody);
  co_return co_await exchange(*network_, http, request.method, std::move(body));
}

QCoro::Task<Result<BackendResponse>> BackendAPIClient::send(BackendRequest request) {
  auto token = co_await authorize();
  if (!token) {
    co_return fail(token.error());
  }
  // The path is checked only after a token is obtained, so a failed token wins over an invalid id.
  // An invalid path is never sent.
  if (!request.path.isValid()) {
    co_return fail(BackendAPIError::invalidRequest(u"Invalid identifier"_s));
  }
  auto reply = co_await exchangeWith(request, *token);
  // Only a reply that actually arrived with status 401 triggers renewal, and only once. If renewal
  // fails, the first 401 reply is kept and returned to the caller for mapping.
  if (reply && reply->statusCode == 401) {
    Log::write(service_log::requestRefused(QString::fromLatin1(request.method)));
    const auto renewed = co_await tokens_.renewAccessToken(*token);
    if (renewed) {
      reply = co_await exchangeWith(request, *renewed);
    }
  }
  // Only the final reply is noted, so a 401 that was renewed into a 200 counts as a success.
  noteAnswer(reply);
  if (!reply) {
    co_return fail(reply.error());
  }
  // A status of 0 means the exchange ended without an HTTP status line. Every other status,
  // including 4xx and 5xx, is returned as a response for the endpoint to map.
  if (reply->statusCode == 0) {
    co_return fail(BackendAPIError::invalidResponse());
  }
  co_return BackendResponse{reply->statusCode, reply->body};
}

void BackendAPIClient::noteAnswer(const Result<HttpReply>& reply) {
  // A 4xx leaves failing_ as it was. For example, 503, then 404, then 200 emits answeredAgain on
  // the 200 only.
  if (!reply || reply->statusCode >= 500) {
    failing_ = true;
  } else if (reply->statusCode >= 200 && reply->statusCode < 300 &&
             std::exchange(failing_, false)) {
    emit answeredAgain();
  }
}

std::shared_ptr<CompletionStream> BackendAPIClient::createStream(
    CompletionRequest request, std::optional<RequestLengths> lengths) {
  auto [stream, continuation] = CompletionStream::create();
  connect(stream.get(), &CompletionStream::finished, this,
          [this](const std::optional<Error>& error) {
            const BackendAPIError* refusal = error ? error->as<BackendAPIError>() : nullptr;
            // A success or a rate-limit refusal means the backend counted the request; any other
            // error leaves usage unchanged.
            if (!error || (refusal && refusal->kind == BackendAPIError::Kind::rateLimitExceeded)) {
              emit usageMayHaveChanged();
            }
          });
  const RequestLengths counted = lengths.value_or(RequestLengths::of(request));
  // The task runStream returns is not kept; its outcome reaches the caller only through the
  // stream.
  runStream(std::move(request), counted, std::move(continuation), std::nullopt);
  return stream;
}

QCoro::Task<> BackendAPIClient::runStream(CompletionRequest request, RequestLengths lengths,
                                          CompletionStream::Continuation continuation,
                                          std::optional<std::pair<QString, Error>> refused) {
  QString token;
  // A renewed attempt skips the secure-address check and the limits, which the first attempt
  // already passed. If renewal fails, the stream ends with the original refusal, not with the
  // renewal's error.
  if (refused) {
    Log::write(service_log::streamRequestRefused());
    auto renewed = co_await tokens_.renewAccessToken(refused->first);
    if (!renewed) {
      continuation.finish(refused->second);
      co_return;
    }
    token = *renewed;
  } else {
    auto authorized = co_await authorize();
    if (!authorized) {
      continuation.finish(authorized.error());
      co_return;
    }
    if (auto invalid = checkLimits(request, lengths)) {
      continuation.finish(*invalid);
      co_return;
    }
    token = *authorized;
  }
  // The consumer stopped while the token was fetched: nothing goes out.
  if (continuation.isStopped()) {
    continuation.finish(TransportError::cancelled());
    co_return;
  }
  QNetworkRequest http = buildRequest(u"/stream"_s, token, true);
  http.setRawHeader("Accept", "text/event-stream");
  // Uncompressed: Qt inflates a compressed body on this thread as it arrives, a whole block at a
  // time, so a small compressed answer (an error body of a hundred megabytes of one character)
  // held the event loop for a fifth of a second before the reader saw any of it. Qt leaves the
  // body as sent when the request names its encoding.
  http.setRawHeader("Accept-Encoding", "identity");
  logStreamRequest(http.url(), request, lengths);
  const QByteArray body = QJsonDocument(request.toJson()).toJson(QJsonDocument::Compact);
  CompletionStreamReader::Unauthorized again;
  // The retry callback is installed only on the first attempt, so a second 401 ends the stream
  // instead of renewing again. Its captures are copies, so the retry rebuilds the same request.
  if (!refused) {
    // The reader lives in the reply, which this client's network owns: it never outlives it.
    again = [this, request, lengths, sent = token](CompletionStream::Continuation stream,
                                                   Error error) {
      runStream(request, lengths, std::move(stream), std::pair{sent, std::move(error)});
    };
  }
  CompletionStreamReader::start(network_->post(http, body), std::move(continuation), streamLimits_,
                                std::move(again));
}

QCoro::Task<Result<UsageLimitData>> BackendAPIClient::fetchUsageLimits() {
  // The failed Result goes to decodeResponse as well, so transport and token failures come out of
  // the same mapping.
  BackendRequest request{"GET"_ba, ApiPath(u"/usage/limit"_s), std::nullopt};
  auto response = co_await send(std::move(request));
  auto decoded = decodeResponse<UsageLimitResponse>(response, kFetchUsageLimits);
  if (!decoded) {
    co_return fail(decoded.error());
  }
  co_return decoded->data;
}

QCoro::Task<Result<>> BackendAPIClient::updateEditStatus(QString editId, QString status) {
  QJsonObject body;
  body.insert(u"status"_s, status);
  // The id becomes one encoded segment between "/edits/" and "/status". An empty editId makes the
  // path invalid, so send fails with "Invalid identifier" without sending anything.
  BackendRequest request{"PATCH"_ba, ApiPath(u"/edits/"_s).id(editId).append(u"/status"_s), body};
  auto response = co_await send(std::move(request));
  co_return checkResponse(response, kUpdateEditStatus);
}

}  // namespace velto
