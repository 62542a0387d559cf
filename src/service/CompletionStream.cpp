#include "service/CompletionStream.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "core/Allocator.h"
#include "core/Json.h"
#include "core/Log.h"
#include "service/LogLines.h"

using namespace Qt::Literals::StringLiterals;

namespace velto {

std::pair<std::shared_ptr<CompletionStream>, CompletionStream::Continuation>
CompletionStream::create() {
  std::shared_ptr<CompletionStream> stream(new CompletionStream);
  return {stream, Continuation(stream)};
}

namespace {

// Drops the C0 control characters other than tab, line feed and carriage return (NUL, escape,
// ...): text from the backend is shown and written into other applications. Returns how many.
qsizetype dropControlCharacters(QString& text) {
  const auto isDropped = [](QChar c) {
    return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
  };
  if (std::none_of(text.cbegin(), text.cend(), isDropped)) return 0;
  const qsizetype before = text.size();
  text.removeIf(isDropped);
  return before - text.size();
}

qsizetype dropControlCharacters(std::optional<QString>& text) {
  return text ? dropControlCharacters(*text) : 0;
}

// The texts of an event that are shown or written back: deltas, edits' texts and reasons, errors.
qsizetype dropControlCharacters(StreamEvent& event) {
  if (auto* message = std::get_if<StreamEvent::Message>(&event.value))
    return dropControlCharacters(message->delta);
  if (auto* thinking = std::get_if<StreamEvent::Thinking>(&event.value))
    return dropControlCharacters(thinking->delta);
  if (auto* error = std::get_if<StreamEvent::Error>(&event.value))
    return dropControlCharacters(error->message);
  qsizetype dropped = 0;
  if (auto* edits = std::get_if<StreamEvent::Edits>(&event.value)) {
    for (StreamingEdit& edit : edits->edits)
      dropped += dropControlCharacters(edit.text) + dropControlCharacters(edit.reason);
  }
  return dropped;
}

qsizetype textBytes(const QString& text) {
  return text.size() * qsizetype(sizeof(QChar));
}

qsizetype textBytes(const std::optional<QString>& text) {
  return text ? textBytes(*text) : 0;
}

// What a queued event holds: its texts, and a share for the event, its strings' headers and the
// queue's own bookkeeping (a one-character delta holds about this much).
qsizetype queuedBytesOf(const StreamEvent& event) {
  constexpr qsizetype kEventShare = 96;
  qsizetype bytes = kEventShare;
  if (auto* session = std::get_if<StreamEvent::Session>(&event.value))
    bytes += textBytes(session->chatSessionId);
  if (auto* message = std::get_if<StreamEvent::Message>(&event.value))
    bytes += textBytes(message->delta);
  if (auto* thinking = std::get_if<StreamEvent::Thinking>(&event.value))
    bytes += textBytes(thinking->delta);
  if (auto* error = std::get_if<StreamEvent::Error>(&event.value))
    bytes += textBytes(error->message);
  if (auto* edits = std::get_if<StreamEvent::Edits>(&event.value)) {
    for (const StreamingEdit& edit : edits->edits) {
      bytes += kEventShare + textBytes(edit.operation) + textBytes(edit.position) +
               textBytes(edit.id) + textBytes(edit.formatSameAs) + textBytes(edit.text) +
               textBytes(edit.reason) + textBytes(edit.dbId);
    }
  }
  return bytes;
}

}  // namespace

void CompletionStream::Continuation::yield(StreamEvent event) const {
  if (stream_->finished_) return;
  stream_->droppedControls_ += dropControlCharacters(event);
  const qsizetype bytes = queuedBytesOf(event);
  stream_->queuedBytes_ += bytes;
  stream_->buffer_.push_back(Queued{std::move(event), bytes});
  stream_->scheduleDelivery();
}

void CompletionStream::Continuation::whenDrained(std::function<void()> resume) const {
  if (stream_->stopped_) return;
  stream_->resume_ = std::move(resume);
  // An empty queue has nothing to deliver: the resume goes out on the next turn all the same.
  if (stream_->buffer_.empty()) stream_->scheduleDelivery();
}

void CompletionStream::Continuation::finish(std::optional<Error> error) const {
  if (stream_->finished_) return;
  stream_->finished_ = true;
  stream_->error_ = std::move(error);
  if (stream_->droppedControls_ > 0) {
    Log::write(service_log::controlCharactersDropped(stream_->droppedControls_));
  }
  stream_->scheduleDelivery();
}

void CompletionStream::Continuation::onStop(std::function<void()> end) const {
  if (stream_->stopped_) {
    end();
    return;
  }
  stream_->endRequest_ = std::move(end);
}

void CompletionStream::stop() {
  if (stopped_) return;
  stopped_ = true;
  buffer_.clear();
  queuedBytes_ = 0;
  resume_ = nullptr;
  // An answer nobody reads would hold its connection until the backend closes it, and the
  // network opens only a few to one host.
  if (auto end = std::exchange(endRequest_, nullptr)) end();
  giveBackFreedMemoryLater();
}

void CompletionStream::scheduleDelivery() {
  if (deliveryScheduled_ || stopped_) return;
  deliveryScheduled_ = true;
  // The pending call holds the stream, so it survives until its events are out.
  QTimer::singleShot(0, this, [self = shared_from_this()] { self->deliver(); });
}

void CompletionStream::deliver() {
  deliveryScheduled_ = false;
  const QDeadlineTimer slice(kSlice, Qt::PreciseTimer);
  while (!buffer_.empty() && !stopped_) {
    // The rest goes on the next turn, after the window's other work.
    if (slice.hasExpired()) {
      scheduleDelivery();
      return;
    }
    const StreamEvent next = std::move(buffer_.front().event);
    queuedBytes_ -= buffer_.front().bytes;
    buffer_.pop_front();
    emit event(next);
  }
  if (stopped_) return;
  if (auto resume = std::exchange(resume_, nullptr)) resume();
  if (finished_ && !finishDelivered_) {
    finishDelivered_ = true;
    emit finished(error_);
    // An answer of millions of events leaves a heap that grew with it: the pages go back to the
    // system once the consumer, the reply and its reader have dropped what they held.
    giveBackFreedMemoryLater();
  }
}

namespace {

template <class Record>
std::optional<Record> decodeData(const QByteArray& data) {
  auto decoded = json::decodeBytes<Record>(data);
  return decoded ? std::optional<Record>(std::move(*decoded)) : std::nullopt;
}

std::optional<StreamEvent> decodeEvent(SSEEventType type, const QByteArray& data) {
  switch (type) {
    case SSEEventType::session:
      if (auto r = decodeData<StreamingSession>(data))
        return StreamEvent{StreamEvent::Session{r->chatSessionId}};
      break;
    // Deltas are most of a stream: the usual `{"delta": "…"}` is read without a document.
    case SSEEventType::message:
      if (auto delta = json::onlyStringMember(data, "delta"_L1))
        return StreamEvent{StreamEvent::Message{std::move(*delta)}};
      if (auto r = decodeData<StreamingMessageDelta>(data))
        return StreamEvent{StreamEvent::Message{r->delta}};
      break;
    case SSEEventType::thinking:
      if (auto delta = json::onlyStringMember(data, "delta"_L1))
        return StreamEvent{StreamEvent::Thinking{std::move(*delta)}};
      if (auto r = decodeData<StreamingThinkingDelta>(data))
        return StreamEvent{StreamEvent::Thinking{r->delta}};
      break;
    case SSEEventType::edits:
      if (auto r = decodeData<StreamingEditsPayload>(data))
        return StreamEvent{StreamEvent::Edits{r->edits}};
      break;
    case SSEEventType::usage:
      if (auto r = decodeData<StreamingUsage>(data)) {
        return StreamEvent{StreamEvent::Usage{r->inputTokens, r->outputTokens}};
      }
      break;
    case SSEEventType::error:
      if (auto r = decodeData<StreamingError>(data))
        return StreamEvent{StreamEvent::Error{r->message}};
      break;
    case SSEEventType::done:
    case SSEEventType::keepAlive:
      break;
  }
  return std::nullopt;
}

}  // namespace

void yieldStreamEvent(const CompletionStream::Continuation& continuation, SSEEventType type,
                      const std::optional<QByteArray>& data) {
  if (!data) return;
  if (type == SSEEventType::done) {
    continuation.yield(StreamEvent{StreamEvent::Done{}});
    continuation.finish();
    return;
  }
  if (auto event = decodeEvent(type, *data)) {
    continuation.yield(std::move(*event));
  }
}

}  // namespace velto
