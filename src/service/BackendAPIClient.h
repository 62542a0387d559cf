#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

#include "core/Result.h"
#include "service/CompletionRequest.h"
#include "service/CompletionStream.h"
#include "service/HttpExchange.h"
#include "service/StreamLimits.h"
#include "service/UsageLimitResponse.h"

class QNetworkAccessManager;
class QNetworkRequest;

namespace velto {

class TokenProvider;

// A path below the backend's base address. Ids are inserted as one percent-encoded segment
// each; an empty id, "." or ".." makes the path invalid, and a request on it is not sent.
// Query items follow the path; their names and values are percent-encoded in full, so a
// search for "c++" or "a&b=c" arrives as written.
class ApiPath {
 public:
  explicit ApiPath(QString literal) : text_(std::move(literal)) {}

  ApiPath& id(const QString& id);
  ApiPath& append(const QString& literal);
  ApiPath& query(const QString& name, const QString& value);

  bool isValid() const { return valid_; }
  const QString& text() const { return text_; }

 private:
  QString text_;
  bool valid_ = true;
  bool hasQuery_ = false;
};

struct BackendRequest {
  QByteArray method;
  ApiPath path;
  std::optional<QJsonObject> jsonBody;
};

// A complete HTTP response, whatever its status; each endpoint maps the status itself.
struct BackendResponse {
  int statusCode = 0;
  QByteArray body;
};

// The one client of the backend: it builds every authorised request the same way (fresh bearer
// token, 60 s time-out, no redirects) and maps each endpoint's statuses to BackendAPIError. A
// request the backend refuses with 401 goes out once more with the token of the renewed
// session; when the session cannot be renewed, the 401 stands (and the account has ended it).
class BackendAPIClient : public QObject {
  Q_OBJECT

 public:
  // The longest context (grapheme clusters) a completion request may send.
  static constexpr qsizetype kMaxContextLength = 50'000;

  BackendAPIClient(QUrl baseUrl, TokenProvider& tokens);
  ~BackendAPIClient();
  BackendAPIClient(const BackendAPIClient&) = delete;
  BackendAPIClient& operator=(const BackendAPIClient&) = delete;

  const QUrl& baseUrl() const { return baseUrl_; }
  // How long a request may go without a byte moving before it fails as timed out.
  void setRequestTimeout(std::chrono::milliseconds timeout) { requestTimeout_ = timeout; }
  // How much of a completion answer is read before its stream ends as too large.
  void setStreamLimits(StreamLimits limits) { streamLimits_ = limits; }

  QCoro::Task<Result<UsageLimitData>> fetchUsageLimits();

  // Starts a completion request and returns its stream at once; every failure, the checks of
  // the request included, arrives as the stream's error. A caller that has counted the request
  // passes its lengths.
  std::shared_ptr<CompletionStream> createStream(CompletionRequest request,
                                                 std::optional<RequestLengths> lengths = {});

  QCoro::Task<Result<>> updateEditStatus(QString editId, QString status);

  // The shared request procedure: token first (nothing is sent without one), then the path
  // check, headers and body; waits for the whole body. Transport failures come back as
  // TransportError, a response without an HTTP status as invalidResponse. A 401 renews the
  // session and sends the request once more.
  QCoro::Task<Result<BackendResponse>> send(BackendRequest request);

 signals:
  // A request succeeded (2xx) after one that could not reach the backend or that the backend
  // failed (5xx): work that failed meanwhile may try again now.
  void answeredAgain();
  // A completion request ended at the backend, answered or refused for the month's limit: the
  // usage the backend counts may have changed.
  void usageMayHaveChanged();

 private:
  void noteAnswer(const Result<HttpReply>& reply);
  QCoro::Task<Result<QString>> authorize();
  QNetworkRequest buildRequest(const QString& path, const QString& token, bool hasJsonBody) const;
  QCoro::Task<Result<HttpReply>> exchangeWith(const BackendRequest& request, const QString& token);
  // `refused`: the token a first attempt was refused with (401) and the error it ended with;
  // this attempt renews the session and is the last.
  QCoro::Task<> runStream(CompletionRequest request, RequestLengths lengths,
                          CompletionStream::Continuation continuation,
                          std::optional<std::pair<QString, Error>> refused);

  QUrl baseUrl_;
  std::chrono::milliseconds requestTimeout_{60'000};
  StreamLimits streamLimits_;
  TokenProvider& tokens_;
  std::unique_ptr<QNetworkAccessManager> network_;
  bool failing_ = false;  // the last request that ended could not reach the backend, or got a 5xx
};

}  // namespace velto
