#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "StreamTestSupport.h"
#include "service/AnswerTooLargeError.h"
#include "service/CompletionStream.h"
#include "service/CompletionStreamReader.h"
#include "service/StreamLimits.h"

namespace velto {
namespace {

using namespace std::chrono_literals;

// Answers one request with an event stream that never ends, sent as fast as the client takes
// it. It runs on a thread of its own, so it goes on sending while the test's thread is held.
class EndlessServer {
 public:
  explicit EndlessServer(QByteArray piece) : piece_(std::move(piece)) {
    thread_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    listening_.wait(lock, [this] { return port_ != 0; });
  }
  ~EndlessServer() {
    stop_ = true;
    thread_.join();
  }

  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/stream").arg(port_)); }
  bool hasRequest() const { return requested_; }
  // Sends the headers and then the body, until the client closes the connection.
  void startAnswer() { answer_ = true; }
  qint64 sent() const { return sent_; }
  bool closedByClient() const { return closedByClient_; }

 private:
  static bool isWhole(const QByteArray& request) {
    const qsizetype headersEnd = request.indexOf("\r\n\r\n");
    if (headersEnd < 0) return false;
    const qsizetype lengthAt = request.toLower().indexOf("content-length:");
    const qsizetype length = lengthAt < 0 ? 0
                                          : request.mid(lengthAt + 15, headersEnd - lengthAt - 15)
                                                .split('\r')[0]
                                                .trimmed()
                                                .toLongLong();
    return request.size() >= headersEnd + 4 + length;
  }

  void serve() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    {
      const std::lock_guard lock(mutex_);
      port_ = server.serverPort();
    }
    listening_.notify_all();
    while (!stop_ && !server.hasPendingConnections())
      server.waitForNewConnection(20);
    QTcpSocket* socket = server.nextPendingConnection();
    if (!socket) return;
    // What the server's side of the connection holds stays small: the bytes counted as sent
    // are mostly on the client's side.
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 64 * 1024);
    QByteArray request;
    while (!stop_ && !isWhole(request)) {
      if (socket->waitForReadyRead(20)) request += socket->readAll();
    }
    requested_ = true;
    while (!stop_ && !answer_)
      std::this_thread::sleep_for(1ms);
    QObject::connect(socket, &QTcpSocket::bytesWritten, [this](qint64 bytes) { sent_ += bytes; });
    socket->write(
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n");
    const QByteArray chunk = QByteArray::number(piece_.size(), 16) + "\r\n" + piece_ + "\r\n";
    while (!stop_) {
      if (socket->bytesToWrite() == 0) socket->write(chunk);
      socket->waitForBytesWritten(20);
      if (socket->state() != QAbstractSocket::ConnectedState) {
        closedByClient_ = true;
        return;
      }
    }
  }

  const QByteArray piece_;
  std::mutex mutex_;
  std::condition_variable listening_;
  quint16 port_ = 0;
  std::atomic<bool> requested_{false};
  std::atomic<bool> answer_{false};
  std::atomic<qint64> sent_{0};
  std::atomic<bool> closedByClient_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Holds this thread, as a busy window would, while the server sends: until it got `most` bytes
// out, or stopped getting any further. Returns what it sent meanwhile.
qint64 sentWhileHeld(const EndlessServer& server, qint64 most) {
  const qint64 before = server.sent();
  qint64 last = before;
  auto lastMoved = std::chrono::steady_clock::now();
  while (server.sent() - before < most && std::chrono::steady_clock::now() - lastMoved < 500ms) {
    std::this_thread::sleep_for(5ms);
    if (server.sent() != last) {
      last = server.sent();
      lastMoved = std::chrono::steady_clock::now();
    }
  }
  return server.sent() - before;
}

// A backend that sends faster than this thread reads: while the thread is held, the network
// stops taking the body once Qt's read buffer is full, the reader then holds no more than its
// bounds, and the answer ends as too large, its connection closed. Qt's read buffer only holds
// the network back when its size reaches the network's thread before the body does.
TEST(CompletionStreamReaderTest, AnEndlessBodyEndsAsTooLargeWithinTheReadersBounds) {
  const QByteArray event =
      "event: thinking\ndata: {\"delta\":\"" + QByteArray(100, 't') + "\"}\n\n";
  EndlessServer server(event.repeated(64 * 1024 / event.size()));
  QNetworkAccessManager network;
  QNetworkRequest request(server.url());
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  auto [stream, continuation] = CompletionStream::create();
  test::StreamRecorder recorder(stream);
  QNetworkReply* reply = network.post(request, QByteArray("{}"));
  const StreamLimits limits{.answerBytes = qint64(4) << 20};
  CompletionStreamReader::start(reply, continuation, limits);
  const QPointer reader = reply->findChild<CompletionStreamReader*>();
  ASSERT_TRUE(reader);

  bool sent = false;
  QObject::connect(reply, &QNetworkReply::requestSent, [&sent] { sent = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return sent && server.hasRequest(); }, 10000));
  server.startAnswer();
  // Far past Qt's read buffer and what the system's socket buffers take in on both sides.
  constexpr qint64 kFlood = qint64(64) << 20;
  EXPECT_LT(sentWhileHeld(server, kFlood), kFlood) << "the network read on while nobody read";

  qsizetype mostHeld = 0;
  qsizetype mostQueued = 0;
  QObject::connect(stream.get(), &CompletionStream::event, [&] {
    if (reader) mostHeld = std::max(mostHeld, reader->heldBytes());
    mostQueued = std::max(mostQueued, stream->queuedBytes());
  });
  const auto& outcome = recorder.waitForFinish(60000);
  ASSERT_TRUE(outcome.error && outcome.error->is<AnswerTooLargeError>());
  EXPECT_EQ(*outcome.error->as<AnswerTooLargeError>(),
            AnswerTooLargeError{AnswerTooLargeError::Limit::answer});
  EXPECT_FALSE(outcome.events.isEmpty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return server.closedByClient(); }, 10000))
      << "the answer's connection is still open";
  // Qt's read buffer (under 64 KiB), a line and an event of at most 1 MiB each.
  EXPECT_LE(mostHeld, 3 * (qsizetype(1) << 20));
  // The queue's bound, and what one read past it adds.
  EXPECT_LE(mostQueued, CompletionStream::kQueueBytes + (qsizetype(256) << 10));
}

// A reply with its whole body at hand, as a fast backend's is after the window was held: it
// says so when the test tells it to, and ends when the body has been read.
class BodyAtHand : public QNetworkReply {
 public:
  explicit BodyAtHand(QByteArray body) : body_(std::move(body)) {
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  void arrive() {
    emit readyRead();
    setFinished(true);
    emit finished();
  }
  void abort() override { close(); }
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override {
    return body_.size() - at_ + QNetworkReply::bytesAvailable();
  }

 protected:
  qint64 readData(char* data, qint64 most) override {
    const qint64 count = std::min(most, body_.size() - at_);
    std::memcpy(data, body_.constData() + at_, count);
    at_ += count;
    return count;
  }

 private:
  const QByteArray body_;
  qint64 at_ = 0;
};

// A slice whose time runs out while much of the body is at hand stops within it, after one read
// far smaller than the body, and the turns after it read the rest: every event arrives, in order.
// The clock stands in for turns held up: an hour passes between any two looks at it.
TEST(CompletionStreamReaderTest, ASliceWhoseTimeIsUpStopsWithinTheBodyAtHandAndLosesNothing) {
  constexpr int kEvents = 3000;  // some 120 KB
  QByteArray body;
  for (int i = 0; i < kEvents; ++i)
    body += "event: thinking\ndata: {\"delta\":\"" + QByteArray::number(i) + " \"}\n\n";
  auto [stream, continuation] = CompletionStream::create();
  test::StreamRecorder recorder(stream);
  auto* reply = new BodyAtHand(body);
  QObject owner;
  reply->setParent(&owner);
  int looks = 0;
  CompletionStreamReader::start(reply, continuation, {}, {},
                                [&looks] { return std::chrono::hours(looks++); });

  reply->arrive();
  EXPECT_EQ(looks, 2) << "the slice read on after its time";
  const qint64 firstSlice = body.size() - reply->bytesAvailable();
  EXPECT_GT(firstSlice, 0);
  EXPECT_LT(firstSlice, body.size() / 8) << "of " << body.size() << " bytes";

  const auto& outcome = recorder.waitForFinish();
  ASSERT_TRUE(outcome.finished);
  EXPECT_FALSE(outcome.error);
  ASSERT_EQ(outcome.events.size(), kEvents);
  for (int i = 0; i < kEvents; ++i) {
    const auto* thinking = outcome.events[i].as<StreamEvent::Thinking>();
    ASSERT_TRUE(thinking);
    EXPECT_EQ(thinking->delta, QString::number(i) + u' ');
  }
}

}  // namespace
}  // namespace velto
