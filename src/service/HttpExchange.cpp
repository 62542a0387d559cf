#include "service/HttpExchange.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <utility>

#include "service/TransportError.h"

namespace velto {

ReplyEnd::ReplyEnd(QNetworkReply* reply) : wait_(std::make_shared<Wait>()) {
  wait_->reply = reply;
}

bool ReplyEnd::await_ready() const noexcept {
  return !wait_->reply || wait_->reply->isFinished();
}

void ReplyEnd::await_suspend(std::coroutine_handle<> waiting) {
  Wait* wait = wait_.get();
  wait->waiting = waiting;
  QObject::connect(
      wait->reply.data(), &QNetworkReply::finished, &wait->context, [wait] { wait->resume(); },
      Qt::QueuedConnection);
  // Direct: once the reply has gone, nothing else would ever resume the waiter.
  QObject::connect(
      wait->reply.data(), &QObject::destroyed, &wait->context, [wait] { wait->resume(); },
      Qt::DirectConnection);
}

void ReplyEnd::Wait::resume() {
  // Once: a reply destroyed after it finished has already queued the resumption.
  if (!waiting) return;
  if (reply) QObject::disconnect(reply.data(), nullptr, &context, nullptr);
  std::exchange(waiting, nullptr).resume();
}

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
  ReplyEnd ended(reply.data());
  co_await ended;
  if (!reply) {
    co_return fail(TransportError::cancelled());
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
