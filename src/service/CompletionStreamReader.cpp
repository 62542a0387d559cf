#include "service/CompletionStreamReader.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <chrono>

#include "core/Log.h"
#include "service/BackendAPIError.h"
#include "service/LogLines.h"
#include "service/StatusTable.h"
#include "service/TransportError.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

// The most of the body the network holds for this reader, and the largest block its thread reads
// at once. Under 64 KiB: Qt gives a block a buffer of the next power of two above its size, and
// the allocator maps every buffer of 128 KiB or more on its own, so freeing it once read (here, on
// the window's thread) unmapped it, a call that waits for the process's memory map: up to 55 ms of
// a 93 ms stall under load, some 300 times in a flood of deltas.
constexpr qint64 kReadBufferBytes = (qint64(64) << 10) - 1024;
// One read between two looks at the clock and at the stream's queue: a hundred one-character
// deltas at most, so a slice ends close to its time however the turn was held up.
constexpr qint64 kReadBytes = qint64(4) << 10;

std::chrono::nanoseconds steadyNow() {
  return std::chrono::steady_clock::now().time_since_epoch();
}

const StatusTable kStream{.rateLimitOn429 = true,
                          .serverErrorFallback = QStringLiteral("Internal server error")};

}  // namespace

void CompletionStreamReader::start(QNetworkReply* reply,
                                   CompletionStream::Continuation continuation, StreamLimits limits,
                                   Unauthorized unauthorized, Clock clock) {
  // A child of the reply.
  new CompletionStreamReader(reply, std::move(continuation), limits, std::move(unauthorized),
                             clock ? std::move(clock) : Clock(steadyNow));
}

CompletionStreamReader::CompletionStreamReader(QNetworkReply* reply,
                                               CompletionStream::Continuation continuation,
                                               StreamLimits limits, Unauthorized unauthorized,
                                               Clock clock)
    : QObject(reply),
      reply_(reply),
      continuation_(std::move(continuation)),
      unauthorized_(std::move(unauthorized)),
      clock_(std::move(clock)),
      readBuffer_(kReadBytes, Qt::Uninitialized),
      parser_(
          [this](SSEEventType type, const std::optional<QByteArray>& data) {
            yieldStreamEvent(continuation_, type, data);
          },
          limits.eventBytes),
      splitter_([this](QByteArrayView line) { parser_.parseLine(line); }, limits.lineBytes),
      answerBytes_(limits.answerBytes),
      errorBodyBytes_(limits.errorBodyBytes) {
  // The network stops reading the body from the socket while this much waits to be read, so a
  // backend quicker than this thread is held up instead of filling memory. The size has to reach
  // the network's thread before the body does: that thread may read a fast body into memory
  // without returning to its event loop, and a size set once the headers are here came too late
  // under load (measured, Qt 6.4). One set before the request runs is dropped there, so it is set
  // on this thread's next turn, right after the reply hands its request to the network's thread,
  // and again on the running request's first signals.
  const auto limitReadBuffer = [this] { reply_->setReadBufferSize(kReadBufferBytes); };
  QMetaObject::invokeMethod(this, limitReadBuffer, Qt::QueuedConnection);
  connect(reply, &QNetworkReply::socketStartedConnecting, this, limitReadBuffer);
  connect(reply, &QNetworkReply::requestSent, this, limitReadBuffer);
  connect(reply, &QNetworkReply::readyRead, this, &CompletionStreamReader::readAvailable);
  connect(reply, &QNetworkReply::finished, this, &CompletionStreamReader::finish);
  // A consumer that stops ends the request: the reply is aborted, which finishes it.
  continuation_.onStop([reply = QPointer<QNetworkReply>(reply)] {
    if (reply) reply->abort();
  });
}

bool CompletionStreamReader::isEventStream() const {
  return reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

qsizetype CompletionStreamReader::heldBytes() const {
  const qint64 unread = reply_->isOpen() ? reply_->bytesAvailable() : 0;
  return qsizetype(unread) + splitter_.heldBytes() + parser_.heldBytes();
}

void CompletionStreamReader::readAvailable() {
  // A slice to come or the consumer's drained queue reads what came.
  if (!sliceScheduled_ && !waitingForConsumer_) readSlice();
}

void CompletionStreamReader::readSlice() {
  sliceScheduled_ = false;
  if (ended_ || !readBody()) return;
  if (replyFinished_) end();
}

bool CompletionStreamReader::readBody() {
  // An aborted reply (timed out) is closed and has nothing more to read.
  if (tooLarge_ || errorBodyCut_ || !reply_->isOpen()) return true;
  if (!isEventStream()) {
    readErrorBody();
    return true;
  }
  const std::chrono::nanoseconds sliceEnd = clock_() + CompletionStream::kSlice;
  while (reply_->bytesAvailable() > 0) {
    if (continuation_.isFull()) {
      waitingForConsumer_ = true;
      continuation_.whenDrained([self = QPointer(this)] {
        if (self) self->resume();
      });
      return false;
    }
    // Never more than the rest of the allowance: a body past it is not read into memory.
    const qint64 allowance = answerBytes_ - received_;
    if (allowance == 0) {
      endTooLarge(AnswerTooLargeError::Limit::answer);
      return true;
    }
    const qint64 read = reply_->read(readBuffer_.data(), std::min(allowance, kReadBytes));
    if (read <= 0) return true;
    received_ += read;
    splitter_.feed(QByteArrayView(readBuffer_.constData(), read));
    if (splitter_.isOverLimit()) {
      endTooLarge(AnswerTooLargeError::Limit::line);
      return true;
    }
    if (parser_.isOverLimit()) {
      endTooLarge(AnswerTooLargeError::Limit::event);
      return true;
    }
    // Looked at after the read: every slice reads something, however long its turn waited.
    if (reply_->bytesAvailable() > 0 && clock_() >= sliceEnd) {
      scheduleSlice();
      return false;
    }
  }
  return true;
}

void CompletionStreamReader::scheduleSlice() {
  if (sliceScheduled_) return;
  sliceScheduled_ = true;
  QTimer::singleShot(0, this, &CompletionStreamReader::readSlice);
}

// The consumer took the queue: reading goes on, on a turn of its own.
void CompletionStreamReader::resume() {
  waitingForConsumer_ = false;
  scheduleSlice();
}

void CompletionStreamReader::endTooLarge(AnswerTooLargeError::Limit limit) {
  tooLarge_ = true;
  const AnswerTooLargeError error{limit};
  Log::write(service_log::answerTooLarge(error.debugDescription(), received_));
  continuation_.finish(error);
  // The buffers go now; aborting finishes the reply, which deletes it and this reader later.
  splitter_ = SSELineSplitter({});
  parser_ = SSEParser({});
  reply_->abort();
}

// The body of a failed request is kept, not parsed, until its end; no more of it than
// errorBodyBytes_: a longer one (a hostile backend's error of a hundred megabytes) ends the
// stream with what came, and the rest is never read.
void CompletionStreamReader::readErrorBody() {
  const qint64 room = errorBodyBytes_ - errorBody_.size();
  errorBody_ += reply_->read(std::min(reply_->bytesAvailable(), room));
  if (reply_->bytesAvailable() == 0 || errorBody_.size() < errorBodyBytes_) return;
  errorBodyCut_ = true;
  const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  Log::write(service_log::errorBodyCut(status, errorBodyBytes_));
  endWithStatus();
  reply_->abort();
}

void CompletionStreamReader::endWithStatus() {
  const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  Error error = kStream.check(status, errorBody_).error();
  errorBody_ = QByteArray();
  if (status == 401 && unauthorized_) {
    unauthorized_(continuation_, std::move(error));
  } else {
    continuation_.finish(std::move(error));
  }
}

void CompletionStreamReader::finish() {
  replyFinished_ = true;
  if (errorBodyCut_) {
    reply_->deleteLater();
    return;
  }
  // What came before the end is read first, on the turns it takes; an aborted reply has
  // nothing left and ends now.
  if (reply_->isOpen() && (sliceScheduled_ || waitingForConsumer_)) return;
  readSlice();
}

void CompletionStreamReader::end() {
  ended_ = true;
  const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (auto transport = TransportError::of(*reply_)) {
    continuation_.finish(*transport);
  } else if (!status.isValid()) {
    continuation_.finish(BackendAPIError::invalidResponse());
  } else if (status.toInt() != 200) {
    if (!errorBodyCut_) endWithStatus();
  } else {
    if (!tooLarge_) splitter_.finish();
    continuation_.finish();
  }
  reply_->deleteLater();
}

}  // namespace velto
