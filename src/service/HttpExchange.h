#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <optional>

#include "core/Result.h"

class QNetworkAccessManager;

namespace velto {

// A complete HTTP answer, whatever its status; statusCode 0 when the answer was not HTTP.
struct HttpReply {
  int statusCode = 0;
  QByteArray body;
};

// Sends one request and waits for the whole answer. An empty body of a method other than GET
// still goes out (as "Content-Length: 0"): servers wait for the body of a POST. The network's
// own failures come back as TransportError.
QCoro::Task<Result<HttpReply>> exchange(QNetworkAccessManager& network, QNetworkRequest request,
                                        QByteArray method, std::optional<QByteArray> body);

}  // namespace velto
