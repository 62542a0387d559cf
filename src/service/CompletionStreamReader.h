#pragma once

#include <QByteArray>
#include <QObject>
#include <chrono>
#include <functional>

#include "service/AnswerTooLargeError.h"
#include "service/CompletionStream.h"
#include "service/SSELineSplitter.h"
#include "service/SSEParser.h"
#include "service/StreamLimits.h"

class QNetworkReply;

namespace velto {

// Reads the response of one completion request into its stream: a 200 body line by line as it
// arrives, through the SSE parser; any other status as one error, from the first
// StreamLimits::errorBodyBytes of its body. It lives as long as the reply; a consumer that stops
// listening aborts the request. A body that goes
// past one of its limits ends the stream with AnswerTooLargeError at once: the reader frees what
// it holds and aborts the request. It reads for at most CompletionStream::kSlice a turn, a few
// KiB at a time, and not at all while the stream's queue is full: what waits stays in Qt's read
// buffer, which holds the network back once full.
class CompletionStreamReader : public QObject {
  Q_OBJECT

 public:
  // Takes over a refused request (401): the stream, still open, and the error it would end with.
  using Unauthorized = std::function<void(CompletionStream::Continuation, Error)>;
  // The time a slice of reading is measured on: the steady clock, unless a test stands in for it.
  using Clock = std::function<std::chrono::nanoseconds()>;

  // With `unauthorized`, a 401 goes there instead of ending the stream.
  static void start(QNetworkReply* reply, CompletionStream::Continuation continuation,
                    StreamLimits limits = {}, Unauthorized unauthorized = {}, Clock clock = {});

  // What it holds of the answer now: the unread part of Qt's buffer, the line and the event.
  qsizetype heldBytes() const;

 private:
  CompletionStreamReader(QNetworkReply* reply, CompletionStream::Continuation continuation,
                         StreamLimits limits, Unauthorized unauthorized, Clock clock);
  bool isEventStream() const;
  void readAvailable();
  // Reads for one slice, and ends the stream once the finished reply has been read to its end.
  void readSlice();
  // False while something is left for a later turn (a slice scheduled, or the consumer awaited).
  bool readBody();
  void scheduleSlice();
  void resume();
  void endTooLarge(AnswerTooLargeError::Limit limit);
  void readErrorBody();
  // Ends the stream with the error of the status other than 200 (a 401 goes to unauthorized_).
  void endWithStatus();
  void finish();
  void end();

  QNetworkReply* reply_;
  CompletionStream::Continuation continuation_;
  Unauthorized unauthorized_;
  Clock clock_;
  QByteArray readBuffer_;  // every read of the body goes here: nothing is allocated per read
  SSEParser parser_;
  SSELineSplitter splitter_;
  qint64 answerBytes_;
  qsizetype errorBodyBytes_;
  qint64 received_ = 0;
  bool tooLarge_ = false;
  bool replyFinished_ = false;
  bool sliceScheduled_ = false;
  bool waitingForConsumer_ = false;
  bool ended_ = false;
  QByteArray errorBody_;       // the body of another status than 200, up to errorBodyBytes_
  bool errorBodyCut_ = false;  // it was longer: the stream has ended, the request is aborted
};

}  // namespace velto
