#include "service/CompletionStreamReader.h"

#include <QNetworkReply>
#include <QPointer>

#include "core/Log.h"
#include "service/BackendAPIError.h"
#include "service/LogLines.h"
#include "service/StatusTable.h"
#include "service/TransportError.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kReadBufferBytes = qint64(1) << 20;

const StatusTable kStream{.rateLimitOn429 = true,
                          .serverErrorFallback = QStringLiteral("Internal server error")};

}  // namespace

void CompletionStreamReader::start(QNetworkReply* reply,
                                   CompletionStream::Continuation continuation, StreamLimits limits,
                                   Unauthorized unauthorized) {
  // A child of the reply.
  new CompletionStreamReader(reply, std::move(continuation), limits, std::move(unauthorized));
}

CompletionStreamReader::CompletionStreamReader(QNetworkReply* reply,
                                               CompletionStream::Continuation continuation,
                                               StreamLimits limits, Unauthorized unauthorized)
    : QObject(reply),
      reply_(reply),
      continuation_(std::move(continuation)),
      unauthorized_(std::move(unauthorized)),
      parser_(
          [this](SSEEventType type, const std::optional<QByteArray>& data) {
            yieldStreamEvent(continuation_, type, data);
          },
          limits.eventBytes),
      splitter_([this](QByteArrayView line) { parser_.parseLine(line); }, limits.lineBytes),
      answerBytes_(limits.answerBytes),
      errorBodyBytes_(limits.errorBodyBytes) {
  // The network stops reading the body from the socket while this much waits to be read, so a
  // backend quicker than this thread is held up instead of filling memory. Set once the request
  // runs: a size set before it has started never reaches the network's thread (measured,
  // Qt 6.4).
  connect(reply, &QNetworkReply::metaDataChanged, this,
          [this] { reply_->setReadBufferSize(kReadBufferBytes); });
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

void CompletionStreamReader::readAvailable() {
  // An aborted reply (timed out) is closed and has nothing more to read.
  if (tooLarge_ || errorBodyCut_ || !reply_->isOpen()) return;
  if (!isEventStream()) {
    readErrorBody();
    return;
  }
  // Never more than the rest of the allowance: a body past it is not read into memory.
  const qint64 allowance = answerBytes_ - received_;
  const QByteArray bytes = reply_->read(std::min(reply_->bytesAvailable(), allowance));
  received_ += bytes.size();
  splitter_.feed(bytes);
  if (splitter_.isOverLimit()) {
    endTooLarge(AnswerTooLargeError::Limit::line);
  } else if (parser_.isOverLimit()) {
    endTooLarge(AnswerTooLargeError::Limit::event);
  } else if (reply_->bytesAvailable() > 0 && received_ >= answerBytes_) {
    endTooLarge(AnswerTooLargeError::Limit::answer);
  }
}

void CompletionStreamReader::endTooLarge(AnswerTooLargeError::Limit limit) {
  tooLarge_ = true;
  const AnswerTooLargeError error{limit};
  Log::write(u"❌ CompletionStreamReader: "_s + error.debugDescription() + u" after "_s +
             QString::number(received_) + u" bytes; the request is ended"_s);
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
  if (errorBodyCut_) {
    reply_->deleteLater();
    return;
  }
  const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (auto transport = TransportError::of(*reply_)) {
    readAvailable();
    continuation_.finish(*transport);
  } else if (!status.isValid()) {
    continuation_.finish(BackendAPIError::invalidResponse());
  } else if (status.toInt() != 200) {
    readAvailable();
    if (!errorBodyCut_) endWithStatus();
  } else {
    readAvailable();
    if (!tooLarge_) splitter_.finish();
    continuation_.finish();
  }
  reply_->deleteLater();
}

}  // namespace velto
