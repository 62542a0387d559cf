#pragma once

#include <QTest>
#include <memory>
#include <optional>

#include "service/CompletionStream.h"

namespace velto::test {

// Everything one stream delivered to its consumer.
struct StreamOutcome {
  QList<StreamEvent> events;
  bool finished = false;
  std::optional<Error> error;
};

// Listens to a stream from the moment it is created.
class StreamRecorder {
 public:
  explicit StreamRecorder(std::shared_ptr<CompletionStream> stream) : stream_(std::move(stream)) {
    QObject::connect(stream_.get(), &CompletionStream::event, &context_,
                     [this](const StreamEvent& event) { outcome_.events.append(event); });
    QObject::connect(stream_.get(), &CompletionStream::finished, &context_,
                     [this](const std::optional<Error>& error) {
                       outcome_.finished = true;
                       outcome_.error = error;
                     });
  }

  // Spins the event loop until the stream has finished (or the time is up).
  const StreamOutcome& waitForFinish(int timeoutMs = 20000) {
    (void)QTest::qWaitFor([this] { return outcome_.finished; }, timeoutMs);
    return outcome_;
  }

  const StreamOutcome& outcome() const { return outcome_; }
  CompletionStream& stream() { return *stream_; }

 private:
  std::shared_ptr<CompletionStream> stream_;
  QObject context_;
  StreamOutcome outcome_;
};

}  // namespace velto::test
