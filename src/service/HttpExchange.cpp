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
  co_return HttpReply{status.isValid() ? status.toInt() : 0, reply->readAll()};
}

}  // namespace velto
