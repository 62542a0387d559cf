#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "core/Error.h"
#include "service/SSEParser.h"
#include "service/StreamEvent.h"

namespace velto {

// The events of one completion request, pushed to the consumer as they arrive: zero or more
// event() signals, then exactly one finished() (with an error or without). Events are queued and
// delivered on the next turns of the event loop, so a consumer that connects right after the
// stream was created misses nothing; each turn delivers for at most kSlice. The queue is bounded:
// once it holds kQueueBytes the producer reads no more until the consumer has taken them. The
// texts of the events carry no C0 control characters but tab and line breaks; the finish logs
// how many went.
class CompletionStream : public QObject, public std::enable_shared_from_this<CompletionStream> {
  Q_OBJECT

 public:
  // What the queue may hold before the producer waits: the events' texts and a share for each.
  static constexpr qsizetype kQueueBytes = qsizetype(1) << 20;
  // The longest turn of delivery, and of the producer's reading: a window whose event loop does
  // not turn for 100 ms is slow to the user, and the window manager may take it for hung.
  static constexpr std::chrono::milliseconds kSlice{20};

  // The producer's handle: yields events and finishes the stream. After the first finish,
  // further events and finishes are dropped.
  class Continuation {
   public:
    // Always queues the event: the producer asks isFull() before it reads more.
    void yield(StreamEvent event) const;
    // Whether the queue holds kQueueBytes or more: then the producer reads nothing more until
    // `resume` runs, once, on the turn the consumer has taken the whole queue. A stream that
    // stopped never resumes (its request is ended).
    bool isFull() const { return stream_->queuedBytes_ >= kQueueBytes; }
    void whenDrained(std::function<void()> resume) const;
    void finish(std::optional<Error> error = std::nullopt) const;
    // Whether the consumer has stopped listening: a request not sent yet is not sent.
    bool isStopped() const { return stream_->stopped_; }
    // What ends the request that is running now (the last one set), called once when the
    // consumer stops; at once when it already has.
    void onStop(std::function<void()> end) const;

   private:
    friend class CompletionStream;
    explicit Continuation(std::shared_ptr<CompletionStream> stream) : stream_(std::move(stream)) {}
    std::shared_ptr<CompletionStream> stream_;
  };

  static std::pair<std::shared_ptr<CompletionStream>, Continuation> create();

  // The consumer stops listening: nothing more is delivered, and the request ends at once (its
  // connection closed), whether it has started or not.
  void stop();

  // The answer has ended (its events may still be on their way to the consumer).
  bool isFinished() const { return finished_; }
  // Nothing more comes to the consumer: every event and the end have been delivered (delivery may
  // take several turns), or the answer ended after the consumer stopped listening.
  bool isDelivered() const { return finishDelivered_ || (stopped_ && finished_); }
  // What the queue holds now, counted as for kQueueBytes.
  qsizetype queuedBytes() const { return queuedBytes_; }

 signals:
  void event(const velto::StreamEvent& event);
  void finished(const std::optional<velto::Error>& error);

 private:
  CompletionStream() = default;
  void scheduleDelivery();
  void deliver();

  struct Queued {
    StreamEvent event;
    qsizetype bytes;
  };

  std::deque<Queued> buffer_;
  qsizetype queuedBytes_ = 0;
  std::function<void()> resume_;
  std::optional<Error> error_;
  bool finished_ = false;
  bool finishDelivered_ = false;
  bool deliveryScheduled_ = false;
  bool stopped_ = false;
  std::function<void()> endRequest_;
  qsizetype droppedControls_ = 0;
};

// The parser's event handler for one stream: decodes the event's data and yields it; "done"
// yields done and finishes the stream. Data that does not decode drops the event silently.
void yieldStreamEvent(const CompletionStream::Continuation& continuation, SSEEventType type,
                      const std::optional<QByteArray>& data);

}  // namespace velto
