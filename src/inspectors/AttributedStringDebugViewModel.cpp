/*
 * Runs one chat turn of the attributed-string inspector against the backend's completion stream,
 * then the review of the edits it proposes. sendMessage resets the per-turn state and calls
 * startStream, which builds text blocks and a Turn holding the prompt, the document and a
 * ResponseAssembler; runStream then optionally captures a screenshot and opens the stream. Each
 * event passes through the assembler into handleStreamEvent, which accumulates thinking, message
 * and edits until a failed or done step calls finishResponse. There, a ChatMessage is recorded and
 * the state moves to reviewing or idle. A generation counter, bumped by stopReading, makes
 * callbacks and coroutine resumptions of an earlier turn return without effect. The review methods
 * set each edit's decision, and applyChanges replaces the text once the review is complete.
 */
#include "inspectors/AttributedStringDebugViewModel.h"

#include <QDateTime>
#include <QPointer>
#include <algorithm>

#include "capture/ScreenshotManager.h"
#include "chat/RequestComposer.h"
#include "core/Log.h"
#include "core/Published.h"
#include "service/BackendAPIClient.h"
#include "service/CompletionStream.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

// Built outside the coroutine (see the compiler traps in the architecture notes).
CompletionRequest makeRequest(const QString& prompt, const QString& context,
                              const std::optional<QString>& screenshot) {
  return CompletionRequest{.userPrompt = prompt, .userContext = context, .screenshot = screenshot};
}

}  // namespace

AttributedStringDebugViewModel::AttributedStringDebugViewModel(BackendAPIClient& backend,
                                                               ScreenshotManager& screenshots,
                                                               QObject* parent)
    : QObject(parent), backend_(backend), screenshots_(screenshots) {}

AttributedStringDebugViewModel::~AttributedStringDebugViewModel() {
  // Stops the stream and bumps the generation, so no pending event or resumed runStream of this
  // model acts after destruction.
  stopReading();
}

// --- published state -------------------------------------------------------------------------

void AttributedStringDebugViewModel::setUserPrompt(QString prompt) {
  // An equal prompt returns early, so no change signal fires; the setters below have no such check
  // here and pass every value to publish.
  if (prompt == userPrompt_) return;
  publish(this, userPrompt_, std::move(prompt), &AttributedStringDebugViewModel::userPromptChanged);
}

void AttributedStringDebugViewModel::setIncludeScreenshot(bool include) {
  if (include == includeScreenshot_) return;
  publish(this, includeScreenshot_, include,
          &AttributedStringDebugViewModel::includeScreenshotChanged);
}

void AttributedStringDebugViewModel::setAttributedString(std::optional<AttributedText> text) {
  publish(this, attributedString_, std::move(text),
          &AttributedStringDebugViewModel::attributedStringChanged);
}

void AttributedStringDebugViewModel::setCurrentRedlineDocument(
    std::optional<RedlineDocument> document) {
  publish(this, currentRedlineDocument_, std::move(document),
          &AttributedStringDebugViewModel::currentRedlineDocumentChanged);
}

void AttributedStringDebugViewModel::setState(ChatState state) {
  publish(this, currentChatState_, state, &AttributedStringDebugViewModel::currentChatStateChanged);
}

void AttributedStringDebugViewModel::setStreaming(bool streaming) {
  publish(this, isStreaming_, streaming, &AttributedStringDebugViewModel::isStreamingChanged);
}

void AttributedStringDebugViewModel::setThinking(std::optional<QString> thinking) {
  publish(this, currentThinking_, std::move(thinking),
          &AttributedStringDebugViewModel::currentThinkingChanged);
}

void AttributedStringDebugViewModel::setMessageToUser(std::optional<QString> message) {
  publish(this, currentMsgToUser_, std::move(message),
          &AttributedStringDebugViewModel::currentMsgToUserChanged);
}

// --- derived -----------------------------------------------------------------------------------

bool AttributedStringDebugViewModel::canSendMessage() const {
  // For example, an idle state with the prompt "Hi" but no captured text gives false.
  return currentChatState_ == ChatState::idle && !userPrompt_.isEmpty() &&
         attributedString_.has_value();
}

bool AttributedStringDebugViewModel::canApply() const {
  // Applying needs the reviewed state and every edit accepted or rejected.
  if (!currentRedlineDocument_ || currentChatState_ != ChatState::reviewed) return false;
  const auto& edits = currentRedlineDocument_->edits;
  return std::none_of(edits.begin(), edits.end(), [](const TextEdit& e) { return e.pending(); });
}

// --- a turn ------------------------------------------------------------------------------------

void AttributedStringDebugViewModel::sendMessage() {
  // The text is checked again because it is dereferenced below.
  if (!canSendMessage() || !attributedString_) return;
  // Each setState publishes, so observers see composing and then thinking.
  setState(ChatState::composing);
  setStreaming(true);
  // The prompt is copied before it is cleared for the next input.
  const QString prompt = userPrompt_;
  setUserPrompt(QString());
  setState(ChatState::thinking);
  setThinking(std::nullopt);
  setMessageToUser(std::nullopt);
  // Edits from a previous turn must not leak into the new redline.
  currentStreamingEdits_.clear();
  startStream(prompt, *attributedString_);
}

void AttributedStringDebugViewModel::startStream(const QString& prompt,
                                                 const AttributedText& document) {
  // Stops the previous stream and invalidates its generation before turn_ is replaced.
  stopReading();
  auto annotated = DocumentTextProcessor::makeTextBlocks(document);
  currentTextBlocks_ = annotated.blocks;
  // The Turn keeps the document as sent, so the streamed edits stay tied to it even if
  // attributedString_ changes meanwhile.
  turn_ = std::make_unique<Turn>(Turn{prompt, document, ResponseAssembler(document, annotated.blocks)});
  // The coroutine is started but not awaited; it carries the generation that stopReading has just
  // set.
  runStream(generation_, prompt, annotated.annotatedText);
}

QCoro::Task<> AttributedStringDebugViewModel::runStream(quint64 generation, QString prompt,
                                                        QString context) {
  // Lets the coroutine notice, after each co_await, that the model was destroyed.
  QPointer self(this);
  std::optional<QString> screenshot;
  std::optional<QUrl> screenshotUrl;
  if (includeScreenshot_) {
    const std::optional<QString> path = co_await screenshots_.captureScreenshot();
    // After each suspension, a destroyed model or a newer turn ends this one.
    if (!self || generation != generation_) co_return;
    if (path) {
      const QUrl file = QUrl::fromLocalFile(*path);
      screenshotUrl = file;
      screenshot = co_await RequestComposer::screenshot(file);
      if (!self || generation != generation_) co_return;
    }
  }
  // Also set when there is no screenshot, which clears the previous turn's URL.
  currentScreenshotURL_ = screenshotUrl;

  const CompletionRequest request = makeRequest(prompt, context, screenshot);
  stream_ = backend_.createStream(request);
  // Both lambdas capture the generation, so take and end drop anything from this stream once a
  // later stopReading has bumped generation_.
  connect(stream_.get(), &CompletionStream::event, this,
          [this, generation](const StreamEvent& event) { take(generation, event); });
  connect(stream_.get(), &CompletionStream::finished, this,
          [this, generation](const std::optional<Error>& error) { end(generation, error); });
}

void AttributedStringDebugViewModel::take(quint64 generation, const StreamEvent& event) {
  if (generation != generation_ || !turn_) return;
  handleStreamEvent(turn_->assembler.take(event));
}

void AttributedStringDebugViewModel::end(quint64 generation, const std::optional<Error>& error) {
  if (generation != generation_ || !turn_) return;
  if (error) {
    // An error is handed to the assembler, and any final step it yields is handled like a streamed
    // one; a failed step leads through handleError to finishResponse.
    if (const auto step = turn_->assembler.finish(error)) handleStreamEvent(*step);
    return;
  }
  // Ended without done: the turn stays open (thinking) until it is cancelled.
  setStreaming(false);
}

void AttributedStringDebugViewModel::handleStreamEvent(const ResponseAssembler::Step& step) {
  using Kind = ResponseAssembler::Step::Kind;
  switch (step.kind) {
    case Kind::session:
      // A session step changes nothing the model shows.
      break;
    case Kind::thinking:
      // Text accumulates across steps: "a" then "b" gives "ab", and an absent value counts as
      // empty.
      setThinking(currentThinking_.value_or(QString()) + step.text);
      break;
    case Kind::message:
      setMessageToUser(currentMsgToUser_.value_or(QString()) + step.text);
      break;
    case Kind::edits:
      // Edits accumulate over the whole turn.
      currentStreamingEdits_.append(step.edits);
      // The edits refer to the document the turn was sent with.
      if (currentRedlineDocument_) {
        // The redline is rebuilt from the turn's document with all edits so far, and only while
        // one is shown.
        setCurrentRedlineDocument(RedlineDocument(turn_->document, currentStreamingEdits_, {}));
      }
      break;
    case Kind::usage:
      // The last usage step overwrites earlier ones.
      currentUsageTokens_ = UsageTokens{step.inputTokens, step.outputTokens};
      break;
    case Kind::failed:
      handleError(step.text);
      break;
    case Kind::done:
      finishResponse();
      break;
  }
}

void AttributedStringDebugViewModel::handleError(const QString& description) {
  Log::write(u"Streaming error: "_s + description);
  if (currentMsgToUser_) {
    // For example, the message "Done" with the error "timeout" becomes "Done\n\nError: timeout".
    setMessageToUser(*currentMsgToUser_ + u"\n\nError: "_s + description);
  } else {
    setMessageToUser(u"Error: "_s + description);
  }
  finishResponse();
}

void AttributedStringDebugViewModel::finishResponse() {
  // The turn is closed: nothing more of its stream is read.
  const std::unique_ptr<Turn> turn = std::move(turn_);
  stopReading();
  // Without a text or a turn, nothing is recorded and the model returns to idle.
  if (!attributedString_ || !turn) {
    setStreaming(false);
    setState(ChatState::idle);
    return;
  }
  // Copied because currentStreamingEdits_ is cleared below.
  const QList<TextEdit> edits = currentStreamingEdits_;
  const RedlineDocument redline(turn->document, edits, {});
  // Stores the thinking and message before they are cleared below.
  messages_.append(ChatMessage{.timestamp = QDateTime::currentDateTime(),
                               .userPrompt = turn->prompt,
                               .thinkingContent = currentThinking_,
                               .messageToUser = currentMsgToUser_,
                               .redlineDocument = redline,
                               .screenshotURL = currentScreenshotURL_});
  emit messagesChanged();
  setCurrentRedlineDocument(redline);
  // A turn without edits goes straight to idle; otherwise the edits await decisions.
  setState(edits.isEmpty() ? ChatState::idle : ChatState::reviewing);
  setThinking(std::nullopt);
  setMessageToUser(std::nullopt);
  currentStreamingEdits_.clear();
  setStreaming(false);
}

void AttributedStringDebugViewModel::stopReading() {
  // Bumped even when there is no stream, so a runStream still awaiting its screenshot stops at its
  // generation check.
  ++generation_;
  if (!stream_) return;
  stream_->stop();
  // Drops every connection from the stream to this model.
  disconnect(stream_.get(), nullptr, this, nullptr);
}

void AttributedStringDebugViewModel::cancelStream() {
  stopReading();
  // Drops the turn without recording a message.
  turn_.reset();
  setStreaming(false);
  setState(ChatState::idle);
}

// --- review ------------------------------------------------------------------------------------

void AttributedStringDebugViewModel::setDecision(const QUuid& id, std::optional<bool> decision) {
  if (!currentRedlineDocument_) return;
  // Works on a copy, then publishes the whole document so observers see the change.
  RedlineDocument document = *currentRedlineDocument_;
  const auto edit = std::find_if(document.edits.begin(), document.edits.end(),
                                 [&id](const TextEdit& e) { return e.id == id; });
  if (edit == document.edits.end()) return;
  edit->isAccepted = decision;
  setCurrentRedlineDocument(std::move(document));
  // Only accepting or rejecting can complete a review; marking an edit pending cannot.
  if (decision) checkReviewComplete();
}

void AttributedStringDebugViewModel::setDecisionOfAll(bool accepted) {
  if (!currentRedlineDocument_) return;
  RedlineDocument document = *currentRedlineDocument_;
  for (TextEdit& edit : document.edits) edit.isAccepted = accepted;
  setCurrentRedlineDocument(std::move(document));
  // After deciding all edits, nothing is pending, so a reviewing state becomes reviewed.
  checkReviewComplete();
}

void AttributedStringDebugViewModel::acceptEdit(const QUuid& id) {
  setDecision(id, true);
}

void AttributedStringDebugViewModel::rejectEdit(const QUuid& id) {
  setDecision(id, false);
}

void AttributedStringDebugViewModel::markEditPending(const QUuid& id) {
  setDecision(id, std::nullopt);
}

void AttributedStringDebugViewModel::acceptAllEdits() {
  setDecisionOfAll(true);
}

void AttributedStringDebugViewModel::rejectAllEdits() {
  setDecisionOfAll(false);
}

void AttributedStringDebugViewModel::checkReviewComplete() {
  if (!currentRedlineDocument_) return;
  const auto& edits = currentRedlineDocument_->edits;
  if (std::any_of(edits.begin(), edits.end(), [](const TextEdit& e) { return e.pending(); })) {
    return;
  }
  // Only reviewing moves to reviewed; in any other state, a complete review changes nothing.
  if (currentChatState_ == ChatState::reviewing) setState(ChatState::reviewed);
}

void AttributedStringDebugViewModel::applyChanges() {
  if (!currentRedlineDocument_ || !canApply()) return;
  const AttributedText finalText = currentRedlineDocument_->finalAttributedText();
  setAttributedString(finalText);
  // The new redline holds the final text with no edits, so the next turn starts from it.
  setCurrentRedlineDocument(RedlineDocument(finalText));
  setState(ChatState::idle);
}

}  // namespace velto
