/*
 * Holds the redline chat's published state and drives one ChatTurn at a time through its states.
 * Each setter publishes through publish() with its change signal. sendMessage() clears the prompt
 * and streamed texts, moves to thinking and starts runStream(). runStream() may attach a
 * screenshot, then sends the request; streamed steps append thinking and message text and rebuild
 * the redline. A done step or a failure calls finishResponse(), which records a ChatMessage and
 * enters reviewing when there are edits. Each decision copies the redline document, changes the
 * copy through the turn and publishes it back. applyChanges() replaces the model's own text with
 * the accepted result. Generation numbers let runStream() drop work for a turn that stopped being
 * current during its awaits.
 */
#include "inspectors/attributed_string/AttributedStringDebugViewModel.h"

#include <QDateTime>
#include <QPointer>
#include <algorithm>

#include "capture/ScreenshotManager.h"
#include "chat/RequestComposer.h"
#include "core/Published.h"

namespace velto {

using namespace Qt::StringLiterals;

// The turn sends only from idle, without voices or library, stays open when its stream ends
// without done, and applies to the model's own text only.
AttributedStringDebugViewModel::AttributedStringDebugViewModel(BackendAPIClient& backend,
                                                               ScreenshotManager& screenshots,
                                                               QObject* parent)
    : QObject(parent),
      screenshots_(screenshots),
      turn_(backend, ChatTurn::Options{.sendsOnlyFromIdle = true,
                                       .sendsVoicesAndLibrary = false,
                                       .openWithoutDone = true,
                                       .appliesToOwnTextOnly = true}) {}

AttributedStringDebugViewModel::~AttributedStringDebugViewModel() {
  // Stopping the turn first keeps its stream from calling handlers that capture this after
  // destruction.
  turn_.stop();
}

// --- published state -------------------------------------------------------------------------

void AttributedStringDebugViewModel::setUserPrompt(QString prompt) {
  // An equal prompt returns before publish(), so no change signal is emitted for it.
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
  // Only an empty prompt blocks sending, so white space alone is enough. A text must also be held.
  return turn_.canSend(currentChatState_) && !userPrompt_.isEmpty() &&
         attributedString_.has_value();
}

bool AttributedStringDebugViewModel::canApply() const {
  // Apply needs the reviewed state and a document.
  if (!currentRedlineDocument_ || currentChatState_ != ChatState::reviewed) return false;
  const auto& edits = currentRedlineDocument_->edits;
  // Every edit must be accepted or rejected. An empty edit list also passes.
  return std::none_of(edits.begin(), edits.end(), [](const TextEdit& e) { return e.pending(); });
}

// --- a turn ------------------------------------------------------------------------------------

void AttributedStringDebugViewModel::sendMessage() {
  if (!canSendMessage() || !attributedString_) return;
  // Composing and thinking are both published, in that order.
  setState(ChatState::composing);
  setStreaming(true);
  // The prompt is copied before setUserPrompt() empties userPrompt_.
  const QString prompt = userPrompt_;
  setUserPrompt(QString());
  setState(ChatState::thinking);
  setThinking(std::nullopt);
  setMessageToUser(std::nullopt);
  auto annotated = turn_.begin(prompt, *attributedString_);
  // runStream() is tied to the generation read right after begin(). sendMessage() returns without
  // waiting for the screenshot or the send.
  runStream(turn_.generation(), std::move(annotated));
}

QCoro::Task<> AttributedStringDebugViewModel::runStream(
    quint64 generation, DocumentTextProcessor::AnnotatedDocument document) {
  QPointer self(this);
  std::optional<QString> screenshot;
  std::optional<QUrl> screenshotUrl;
  // The screenshot is taken only when the option is on. After each await, the model must still
  // exist and the turn must still be current, or the coroutine stops without changing anything.
  if (includeScreenshot_) {
    const std::optional<QString> path = co_await screenshots_.captureScreenshot();
    if (!self || !turn_.isCurrent(generation)) co_return;
    // If no screenshot path comes back, the request is sent without an image and the URL stays
    // empty.
    if (path) {
      const QUrl file = QUrl::fromLocalFile(*path);
      screenshotUrl = file;
      screenshot = co_await RequestComposer::screenshot(file);
      if (!self || !turn_.isCurrent(generation)) co_return;
    }
  }
  // This is set only after the awaits, so a turn that is no longer current never overwrites the
  // URL.
  currentScreenshotURL_ = screenshotUrl;

  ComposedRequest composed =
      turn_.compose(document, std::nullopt, screenshot, QStringList(), std::nullopt);
  turn_.send(generation, std::move(composed), this, streamHandlers());
}

ChatTurn::Handlers AttributedStringDebugViewModel::streamHandlers() {
  // All three handlers capture this. A failed step takes the same path as a failed request,
  // through handleError().
  return {.step = [this](const ResponseAssembler::Step& step) { handleStreamEvent(step); },
          .failed = [this](const ResponseAssembler::Step& step) { handleError(step.text); },
          // Ended without done: the turn stays open (thinking) until it is cancelled.
          .stopped = [this] { setStreaming(false); }};
}

void AttributedStringDebugViewModel::handleStreamEvent(const ResponseAssembler::Step& step) {
  using Kind = ResponseAssembler::Step::Kind;
  switch (step.kind) {
    case Kind::session:
      break;
    case Kind::thinking:
      // Each chunk is appended to the running text, and the first chunk starts from empty. For
      // example, "Ana" and then "lysing" gives "Analysing".
      setThinking(currentThinking_.value_or(QString()) + step.text);
      break;
    case Kind::message:
      setMessageToUser(currentMsgToUser_.value_or(QString()) + step.text);
      break;
    case Kind::edits:
      // The edits refer to the document the turn was sent with.
      if (currentRedlineDocument_) {
        // The document is rebuilt from the turn's sent document and all edits received so far.
        setCurrentRedlineDocument(RedlineDocument(turn_.document(), turn_.edits(), {}));
      }
      break;
    case Kind::usage:
    case Kind::failed:  // closes the turn: see handleError()
      break;
    case Kind::done:
      finishResponse();
      break;
  }
}

void AttributedStringDebugViewModel::handleError(const QString& description) {
  // An error is appended after any message already streamed. For example, "Partial answer" and
  // "timeout" give "Partial answer\n\nError: timeout".
  if (currentMsgToUser_) {
    setMessageToUser(*currentMsgToUser_ + u"\n\nError: "_s + description);
  } else {
    setMessageToUser(u"Error: "_s + description);
  }
  finishResponse();
}

void AttributedStringDebugViewModel::finishResponse() {
  // The turn is closed: nothing more of its stream is read.
  const bool open = turn_.isOpen();
  const QList<TextEdit> edits = turn_.edits();
  turn_.close();
  // A turn already closed, such as one cancelled or finished by an earlier done or error, or a
  // model without a text, records nothing and returns to idle.
  if (!attributedString_ || !open) {
    setStreaming(false);
    setState(ChatState::idle);
    return;
  }
  // One redline serves both the stored message and the current document.
  const RedlineDocument redline(turn_.document(), edits, {});
  messages_.append(ChatMessage{.timestamp = QDateTime::currentDateTime(),
                               .userPrompt = turn_.prompt(),
                               .thinkingContent = currentThinking_,
                               .messageToUser = currentMsgToUser_,
                               .redlineDocument = redline,
                               .screenshotURL = currentScreenshotURL_});
  emit messagesChanged();
  setCurrentRedlineDocument(redline);
  // A turn without edits goes straight back to idle. Otherwise, review starts.
  setState(edits.isEmpty() ? ChatState::idle : ChatState::reviewing);
  // The streamed texts are cleared only after the message has stored them.
  setThinking(std::nullopt);
  setMessageToUser(std::nullopt);
  setStreaming(false);
}

void AttributedStringDebugViewModel::cancelStream() {
  // The thinking and message texts stay shown; only streaming and the state are reset.
  turn_.close();
  setStreaming(false);
  setState(ChatState::idle);
}

// --- review ------------------------------------------------------------------------------------

void AttributedStringDebugViewModel::setDecision(const QUuid& id, std::optional<bool> decision) {
  if (!currentRedlineDocument_) return;
  // The document is copied, changed and published whole, so its change signal fires.
  RedlineDocument document = *currentRedlineDocument_;
  const std::optional<qsizetype> index = ChatTurn::indexOf(document, id);
  // An unknown id is ignored.
  if (!index) return;
  turn_.decide(document, {*index}, decision);  // reports nothing: the text is the model's own
  setCurrentRedlineDocument(std::move(document));
  // Undoing a decision does not recheck the state, so reviewed stays reviewed.
  if (decision) checkReviewComplete();
}

void AttributedStringDebugViewModel::setDecisionOfAll(bool accepted) {
  if (!currentRedlineDocument_) return;
  RedlineDocument document = *currentRedlineDocument_;
  turn_.decide(document, ChatTurn::everyEdit(document), accepted);
  setCurrentRedlineDocument(std::move(document));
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
  const ChatState next = ChatTurn::afterDecision(currentChatState_, currentRedlineDocument_);
  // The state changes only when ChatTurn::afterDecision() returns a different one.
  if (next != currentChatState_) setState(next);
}

void AttributedStringDebugViewModel::applyChanges() {
  if (!currentRedlineDocument_ || !canApply()) return;
  // The final text is taken before the document is replaced.
  const AttributedText finalText = currentRedlineDocument_->finalAttributedText();
  setAttributedString(finalText);
  // The new document holds the final text with no edits, so the next prompt starts from the
  // changed text.
  setCurrentRedlineDocument(RedlineDocument(finalText));
  setState(ChatState::idle);
}

}  // namespace velto
