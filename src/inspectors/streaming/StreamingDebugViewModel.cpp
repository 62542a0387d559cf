/*
 * Runs one test completion request at a time for the streaming inspector. startStream clears every
 * output, marks the model as streaming, stops any earlier stream and connects a new one from the
 * backend. handle then folds each stream event into the published state and the event log, and
 * handleEnd reports a transport failure. Each state change goes through publish with its matching
 * signal, and the whole log is emitted again after every append. The authentication check is a
 * separate coroutine that only sets the token flag and, when it fails, the error.
 */
#include "inspectors/streaming/StreamingDebugViewModel.h"

#include <QPointer>

#include "core/Published.h"
#include "core/Unicode.h"
#include "service/BackendAPIClient.h"
#include "service/CompletionStream.h"
#include "service/TokenProvider.h"

namespace velto {

using namespace Qt::StringLiterals;

const QString StreamingDebugViewModel::kSamplePrompt =
    u"Please improve this text by making it clearer and more concise."_s;
const QString StreamingDebugViewModel::kSampleContext =
    u"<<id:1>> This is a sample text that needs improvement. It has some issues with clarity "
    "and could be more concise.\n"
    "<<id:2>> This is another paragraph that might need some work."_s;

StreamingDebugViewModel::StreamingDebugViewModel(TokenProvider& account, BackendAPIClient& backend,
                                                 QObject* parent)
    : QObject(parent),
      account_(account),
      backend_(backend),
      userPrompt_(kSamplePrompt),
      userContext_(kSampleContext) {}

StreamingDebugViewModel::~StreamingDebugViewModel() {
  // Stops the stream and cuts its connections, so no event reaches a model that is being
  // destroyed.
  stopStream();
}

void StreamingDebugViewModel::setUserPrompt(QString prompt) {
  // The view pushes text on every keystroke and writes echoes back, so an equal value returns here
  // without emitting.
  if (prompt == userPrompt_) return;
  publish(this, userPrompt_, std::move(prompt), &StreamingDebugViewModel::userPromptChanged);
}

void StreamingDebugViewModel::setUserContext(QString context) {
  if (context == userContext_) return;
  publish(this, userContext_, std::move(context), &StreamingDebugViewModel::userContextChanged);
}

void StreamingDebugViewModel::setStreaming(bool streaming) {
  publish(this, isStreaming_, streaming, &StreamingDebugViewModel::isStreamingChanged);
}

void StreamingDebugViewModel::setError(std::optional<QString> error) {
  publish(this, errorMessage_, std::move(error), &StreamingDebugViewModel::errorMessageChanged);
}

void StreamingDebugViewModel::appendLog(const QString& line) {
  eventLog_.append(line);
  emit eventLogChanged(eventLog_);
}

QCoro::Task<> StreamingDebugViewModel::checkAuthentication() {
  // The owner may be destroyed while the token is awaited. After resuming, a null self ends the
  // coroutine before any member is touched.
  QPointer self(this);
  auto token = co_await account_.getAccessToken();
  if (!self) co_return;
  if (token) {
    publish(this, hasAuthToken_, true, &StreamingDebugViewModel::hasAuthTokenChanged);
    co_return;
  }
  publish(this, hasAuthToken_, false, &StreamingDebugViewModel::hasAuthTokenChanged);
  // On failure, the flag is set to false and the error is set, with the token error's description
  // after a fixed prefix.
  setError(u"Authentication required: "_s + token.error().description());
}

void StreamingDebugViewModel::startStream() {
  // Every output is cleared first, each with its own signal, so the view hides the old sections
  // before any new content arrives.
  publish(this, thinkingContent_, QString(), &StreamingDebugViewModel::thinkingContentChanged);
  publish(this, messageContent_, QString(), &StreamingDebugViewModel::messageContentChanged);
  publish(this, receivedEdits_, QList<StreamingEdit>(),
          &StreamingDebugViewModel::receivedEditsChanged);
  publish(this, usageTokens_, std::nullopt, &StreamingDebugViewModel::usageTokensChanged);
  setError(std::nullopt);
  publish(this, eventLog_, QStringList(), &StreamingDebugViewModel::eventLogChanged);
  setStreaming(true);

  // The stop comes after setStreaming(true): it only stops the earlier stream and disconnects it,
  // so the streaming flag stays on for the new request.
  stopStream();
  // The request takes the prompt and context as they are at the moment Send is pressed.
  const CompletionRequest request{.userPrompt = userPrompt_, .userContext = userContext_};
  stream_ = backend_.createStream(request);
  connect(stream_.get(), &CompletionStream::event, this, &StreamingDebugViewModel::handle);
  connect(stream_.get(), &CompletionStream::finished, this, &StreamingDebugViewModel::handleEnd);
}

void StreamingDebugViewModel::stopStream() {
  if (!stream_) return;
  stream_->stop();
  disconnect(stream_.get(), nullptr, this, nullptr);
}

void StreamingDebugViewModel::cancelStream() {
  stopStream();
  // A stopped stream sends no done event, so cancelling clears the streaming flag itself.
  setStreaming(false);
  appendLog(u"[CANCELLED] Stream cancelled by user"_s);
}

void StreamingDebugViewModel::simulateError() {
  // Only the error and the log change; the streaming state stays as it was.
  setError(u"Simulated streaming error for testing"_s);
  appendLog(u"[SIMULATED ERROR] Test error triggered"_s);
}

void StreamingDebugViewModel::printChatViewModelErrorTest() {
  for (const QString& line : {
           u"[CHAT VM TEST] To test ChatViewModel error badge:"_s,
           u"[CHAT VM TEST] 1. Open main floating window"_s,
           u"[CHAT VM TEST] 2. Call chatViewModel.simulateStreamingError()"_s,
           u"[CHAT VM TEST] 3. Error badge should appear with retry button"_s,
           u"[CHAT VM TEST] Note: Method is available in ChatViewModel"_s,
       }) {
    appendLog(line);
  }
}

void StreamingDebugViewModel::handle(const StreamEvent& event) {
  // Each kind of event is handled in its own branch. A kind matched by none of the branches is
  // ignored.
  if (const auto* session = event.as<StreamEvent::Session>()) {
    appendLog(u"[SESSION] Chat session ID: "_s + session->chatSessionId);
  } else if (const auto* message = event.as<StreamEvent::Message>()) {
    // Message and thinking deltas are appended to what has arrived so far. The log records each
    // delta's length as graphemeCount counts it.
    publish(this, messageContent_, messageContent_ + message->delta,
            &StreamingDebugViewModel::messageContentChanged);
    appendLog(u"[MESSAGE] +%1 chars"_s.arg(graphemeCount(message->delta)));
  } else if (const auto* thinking = event.as<StreamEvent::Thinking>()) {
    publish(this, thinkingContent_, thinkingContent_ + thinking->delta,
            &StreamingDebugViewModel::thinkingContentChanged);
    appendLog(u"[THINKING] +%1 chars"_s.arg(graphemeCount(thinking->delta)));
  } else if (const auto* edits = event.as<StreamEvent::Edits>()) {
    // Each edits event replaces the whole list, so a later one overwrites the edits received
    // before.
    publish(this, receivedEdits_, edits->edits, &StreamingDebugViewModel::receivedEditsChanged);
    appendLog(u"[EDITS] Received %1 edits"_s.arg(edits->edits.size()));
  } else if (const auto* usage = event.as<StreamEvent::Usage>()) {
    publish(this, usageTokens_, UsageTokens{usage->inputTokens, usage->outputTokens},
            &StreamingDebugViewModel::usageTokensChanged);
    appendLog(u"[USAGE] Input: %1, Output: %2"_s.arg(usage->inputTokens).arg(usage->outputTokens));
  } else if (const auto* error = event.as<StreamEvent::Error>()) {
    // An error event sets the message but leaves the streaming flag on; only done or a failed
    // finish clears it.
    setError(error->message);
    appendLog(u"[ERROR] "_s + error->message);
  } else if (event.as<StreamEvent::Done>()) {
    appendLog(u"[DONE] Stream completed"_s);
    setStreaming(false);
  }
}

void StreamingDebugViewModel::handleEnd(const std::optional<Error>& error) {
  // A stream that closes without "done" leaves the request streaming until it is cancelled.
  if (!error) return;
  // The interface gets the short description, while the log gets the longer debug description.
  setError(error->description());
  appendLog(u"[EXCEPTION] "_s + error->debugDescription());
  setStreaming(false);
}

}  // namespace velto
