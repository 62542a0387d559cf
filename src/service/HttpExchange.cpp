#include "service/HttpExchange.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include "service/TransportError.h"

namespace velto {

QCoro::Task<Result<HttpReply>> exchange(QNetworkAccessManager& network, QNetworkRequest request,
                                        QByteArray method, std::optional<QByteArray> body) {
  QPointer<QNetworkReply> reply;
  if (body) {
    reply = network.sendCustomRequest(request, method, *body);
  } else if (method == "GET") {
    reply = network.sendCustomRequest(request, method);
  } else {
    reply = network.sendCustomRequest(request, method, QByteArray());
  }
  co_await qCoro(reply.data()).waitForFinished();
  if (!reply) {
    co_return fail(TransportError{QNetworkReply::OperationCanceledError,
                                  QStringLiteral("The request was cancelled")});
  }
  reply->deleteLater();
  if (auto transport = TransportError::of(*reply)) {
    co_return fail(*transport);
  }
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  QByteArray bytes = reply->readAll();
  // When the server closes the connection right after the headers, Qt may finish the reply
  // without an error: a body shorter than its announced length is a lost connection, not an
  // answer. (A compressed body's length is that of the compressed bytes.)
  const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
  if (announced.isValid() && reply->rawHeader("Content-Encoding").isEmpty() &&
      bytes.size() < announced.toLongLong()) {
    co_return fail(TransportError::connectionLost());
  }
  co_return HttpReply{status.isValid() ? status.toInt() : 0, std::move(bytes)};
}

}  // namespace velto
