#include "service/BackendAPIClient.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "core/Json.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "service/APIError.h"
#include "service/BackendAPIError.h"
#include "service/TokenProvider.h"
#include "service/TransportError.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

constexpr int kTimeoutMs = 60'000;

QString errorMessage(QByteArrayView body, const QString& fallback) {
  const auto detail = APIError::fromBody(body);
  return detail ? detail->message : fallback;
}

}  // namespace

ApiPath& ApiPath::id(const QString& id) {
  if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) {
    valid_ = false;
  }
  text_ += QString::fromLatin1(QUrl::toPercentEncoding(id));
  return *this;
}

ApiPath& ApiPath::append(const QString& literal) {
  text_ += literal;
  return *this;
}

BackendAPIClient::BackendAPIClient(QUrl baseUrl, TokenProvider& tokens)
    : baseUrl_(std::move(baseUrl)),
      tokens_(tokens),
      network_(std::make_unique<QNetworkAccessManager>()) {
  network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

BackendAPIClient::~BackendAPIClient() = default;

QCoro::Task<Result<BackendResponse>> BackendAPIClient::send(BackendRequest request) {
  if (!isSecureServiceUrl(baseUrl_)) {
    co_return fail(ConfigurationError{
        u"The backend address must use https: %1"_s.arg(Log::redactUrl(baseUrl_))});
  }
  auto token = co_await tokens_.getAccessToken();
  if (!token) {
    co_return fail(token.error());
  }
  if (!request.path.isValid()) {
    co_return fail(BackendAPIError::invalidRequest(u"Invalid identifier"_s));
  }

  QNetworkRequest http(QUrl(baseUrl_.toString() + request.path.text(), QUrl::StrictMode));
  http.setTransferTimeout(kTimeoutMs);
  // The bearer token must never follow a redirect, to another origin or anywhere else.
  http.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                    QNetworkRequest::ManualRedirectPolicy);
  http.setRawHeader("Authorization", "Bearer " + token->toUtf8());

  std::unique_ptr<QNetworkReply> reply;
  if (request.jsonBody) {
    http.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
    const QByteArray body = QJsonDocument(*request.jsonBody).toJson(QJsonDocument::Compact);
    reply.reset(network_->sendCustomRequest(http, request.method, body));
  } else {
    reply.reset(network_->sendCustomRequest(http, request.method));
  }
  co_await qCoro(reply.get()).waitForFinished();

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // Errors below ContentAccessDenied are the network's own; the others mirror an HTTP status.
  if (reply->error() != QNetworkReply::NoError &&
      (!status.isValid() || reply->error() < QNetworkReply::ContentAccessDenied)) {
    co_return fail(TransportError{reply->error(), reply->errorString()});
  }
  if (!status.isValid()) {
    co_return fail(BackendAPIError::invalidResponse());
  }
  co_return BackendResponse{status.toInt(), reply->readAll()};
}

QCoro::Task<Result<UsageLimitData>> BackendAPIClient::fetchUsageLimits() {
  auto response = co_await send({"GET"_ba, ApiPath(u"/usage/limit"_s), std::nullopt});
  if (!response) {
    co_return fail(response.error());
  }
  switch (response->statusCode) {
    case 200: {
      auto decoded = json::decodeBytes<UsageLimitResponse>(response->body);
      if (!decoded) {
        co_return fail(decoded.error());
      }
      co_return decoded->data;
    }
    case 401:
      co_return fail(BackendAPIError::unauthorized());
    case 403:
      co_return fail(BackendAPIError::forbidden());
    case 500:
      co_return fail(BackendAPIError::serverError(
          errorMessage(response->body, u"Failed to retrieve usage information"_s)));
    default:
      co_return fail(BackendAPIError::unexpectedStatusCode(response->statusCode));
  }
}

QCoro::Task<Result<>> BackendAPIClient::updateEditStatus(QString editId, QString status) {
  QJsonObject body;
  body.insert(u"status"_s, status);
  BackendRequest request{"PATCH"_ba, ApiPath(u"/edits/"_s).id(editId).append(u"/status"_s), body};
  auto response = co_await send(std::move(request));
  if (!response) {
    co_return fail(response.error());
  }
  switch (response->statusCode) {
    case 200:
      co_return Result<>{};
    case 400: {
      const auto detail = APIError::fromBody(response->body);
      co_return fail(detail ? BackendAPIError::invalidRequest(detail->message, detail->details)
                            : BackendAPIError::invalidRequest(u"Invalid request"_s));
    }
    case 401:
      co_return fail(BackendAPIError::unauthorized());
    case 403:
      co_return fail(BackendAPIError::forbidden());
    case 404:
      co_return fail(BackendAPIError::notFound(u"Edit not found"_s));
    case 500:
      co_return fail(
          BackendAPIError::serverError(errorMessage(response->body, u"Internal server error"_s)));
    default:
      co_return fail(BackendAPIError::unexpectedStatusCode(response->statusCode));
  }
}

}  // namespace velto
