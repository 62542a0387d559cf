#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <coroutine>
#include <memory>
#include <optional>

#include "core/Result.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace velto {

// A complete HTTP answer, whatever its status; statusCode 0 when the answer was not HTTP.
struct HttpReply {
  int statusCode = 0;
  QByteArray body;
};

// The wait for a reply to end (`ReplyEnd ended(reply); co_await ended;`). A finished reply
// resumes the waiting coroutine on a later turn of the event loop. A reply destroyed before it
// finished (its network manager went first, as it does when its owner goes) resumes it at once,
// from the reply's destruction, with the reply's QPointer already null: the caller answers that
// the request was cancelled, and no coroutine waits for ever on a reply that is gone.
class ReplyEnd {
 public:
  explicit ReplyEnd(QNetworkReply* reply);

  bool await_ready() const noexcept;
  void await_suspend(std::coroutine_handle<> waiting);
  void await_resume() const noexcept {}

 private:
  // Shared by copies of the awaiter, so that the connections reach the one that waits.
  struct Wait {
    QPointer<QNetworkReply> reply;
    QObject context;  // the connections' context: it lives exactly as long as the wait
    std::coroutine_handle<> waiting;
    void resume();
  };
  std::shared_ptr<Wait> wait_;
};

// Sends one request and waits for the whole answer. An empty body of a method other than GET
// still goes out (as "Content-Length: 0"): servers wait for the body of a POST. The network's
// own failures come back as TransportError.
QCoro::Task<Result<HttpReply>> exchange(QNetworkAccessManager& network, QNetworkRequest request,
                                        QByteArray method, std::optional<QByteArray> body);

}  // namespace velto
