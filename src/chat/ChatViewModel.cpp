/*
 * Runs one chat session from capture to write-back. A capture lands through landCapture().
 * sendMessage() moves the state through composing to thinking and queues the request via
 * startStream() and runStreamRequest(). Streamed steps arrive in applyStep(), and a done step ends
 * in finishResponse(), which records a ChatMessage and opens a review or returns to idle.
 * Decisions go through recordDecision(). applyChanges() appends a DocumentVersion and writes it
 * back, and undoLastApply() steps back one version. turn_'s generation lets a stale request be
 * dropped, and shared_from_this() keeps the session alive across queued and awaited work, so it
 * must be owned by the shared_ptr that create() returns.
 */
#include "chat/ChatViewModel.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QTimer>

#include "capture/CaptureError.h"
#include "chat/LogLines.h"
#include "chat/RequestComposer.h"
#include "chat_model/DocumentTextProcessor.h"
#include "core/Log.h"
#include "core/Published.h"
#include "data/LibraryManager.h"
#include "service/BackendAPIClient.h"

namespace velto {

// The constructor is private so every instance is owned by a shared_ptr; shared_from_this() in
// startStream(), streamHandlers(), runStreamRequest() and applyChanges() needs that owner.
std::shared_ptr<ChatViewModel> ChatViewModel::create(BackendAPIClient& backend,
                                                     LibraryManager& libraryManager,
                                                     ChatDesktop desktop) {
  // Plain new rather than make_shared, which cannot reach the private constructor.
  return std::shared_ptr<ChatViewModel>(
      new ChatViewModel(backend, libraryManager, std::move(desktop)));
}

ChatViewModel::ChatViewModel(BackendAPIClient& backend, LibraryManager& libraryManager,
                             ChatDesktop desktop)
    : libraryManager_(libraryManager),
      writeBack_(desktop),
      refresh_(*this, desktop.target, desktop.scheduler),
      turn_(backend, ChatTurn::Options{}) {
  // lastRefreshInfo() reads refresh_'s badge directly, so refresh_'s own change signal is
  // forwarded as this object's notification.
  connect(&refresh_, &DocumentRefresh::badgeChanged, this, &ChatViewModel::lastRefreshInfoChanged);
}

// --- published state -------------------------------------------------------------------------

void ChatViewModel::setState(ChatState state) {
  publish(this, currentChatState_, state, &ChatViewModel::currentChatStateChanged);
}

// The refusal is stored before the error is published, so a listener to currentErrorChanged reads
// the matching currentErrorRetryable(); clearing with the default also resets the refusal to none.
void ChatViewModel::setError(std::optional<QString> error, Refusal refusal) {
  currentRefusal_ = refusal;
  publish(this, currentError_, std::move(error), &ChatViewModel::currentErrorChanged);
}

void ChatViewModel::dropStaleRefusal() {
  // Only a too-long refusal is tied to a document: it stays while the held text equals the text
  // the turn last went out with, and is cleared once a refresh, apply or undo changes that text.
  if (currentRefusal_ == Refusal::documentTooLong &&
      currentDocument().text() != turn_.document().text()) {
    setError(std::nullopt);
  }
}

void ChatViewModel::setThinking(std::optional<QString> thinking) {
  publish(this, currentThinking_, std::move(thinking), &ChatViewModel::currentThinkingChanged);
}

void ChatViewModel::setMessageToUser(std::optional<QString> message) {
  publish(this, currentMsgToUser_, std::move(message), &ChatViewModel::currentMsgToUserChanged);
}

void ChatViewModel::appendText(std::optional<QString>& text, const QString& delta,
                               void (ChatViewModel::*changed)(const std::optional<QString>&)) {
  // In place: a stream of a million deltas would otherwise copy the whole text for each one.
  if (!text) text.emplace();
  text->append(delta);
  // The signal carries the whole accumulated text, not the delta.
  emit(this->*changed)(text);
}

void ChatViewModel::setCurrentUserPrompt(QString prompt) {
  publish(this, currentUserPrompt_, std::move(prompt), &ChatViewModel::currentUserPromptChanged);
}

void ChatViewModel::setCurrentRedlineDocument(std::optional<RedlineDocument> document) {
  publish(this, currentRedlineDocument_, std::move(document),
          &ChatViewModel::currentRedlineDocumentChanged);
}

void ChatViewModel::setCurrentEditIndex(qsizetype index) {
  publish(this, currentEditIndex_, index, &ChatViewModel::currentEditIndexChanged);
}

void ChatViewModel::setTextEditorFocused(bool focused) {
  publish(this, isTextEditorFocused_, focused, &ChatViewModel::isTextEditorFocusedChanged);
}

void ChatViewModel::setCurrentAdditionalInfo(QString info) {
  publish(this, currentAdditionalInfo_, std::move(info),
          &ChatViewModel::currentAdditionalInfoChanged);
}

void ChatViewModel::setDocumentSource(QString appName, QDateTime captureTime) {
  documentSourceApp_ = std::move(appName);
  publish(this, documentCaptureTime_, std::move(captureTime),
          &ChatViewModel::documentSourceChanged);
}

void ChatViewModel::setInitialDocument(std::optional<AttributedText> document) {
  // Announced as currentDocumentChanged because currentDocument() falls back to the initial
  // document when no version is selected.
  publish(this, initialDocument_, std::move(document), &ChatViewModel::currentDocumentChanged);
  dropStaleRefusal();
}

// The current version decides the current document.
void ChatViewModel::setCurrentVersionIndex(qsizetype index) {
  // Not through publish(): both signals are always emitted, even when the index is unchanged.
  currentVersionIndex_ = index;
  emit documentVersionsChanged();
  emit currentDocumentChanged();
  dropStaleRefusal();
}

// --- derived -----------------------------------------------------------------------------------

AttributedText ChatViewModel::currentDocument() const {
  // An index of -1, or any out-of-range index, selects no version; the initial document is used
  // then, or an empty one when none was captured.
  if (currentVersionIndex_ >= 0 && currentVersionIndex_ < documentVersions_.size()) {
    return documentVersions_[currentVersionIndex_].document;
  }
  return initialDocument_.value_or(AttributedText());
}

bool ChatViewModel::canSendMessage() const {
  return turn_.canSend(currentChatState_);
}

bool ChatViewModel::hasAcceptedEdits() const {
  if (!currentRedlineDocument_) return false;
  return std::any_of(currentRedlineDocument_->edits.begin(), currentRedlineDocument_->edits.end(),
                     [](const TextEdit& edit) { return edit.accepted(); });
}

bool ChatViewModel::canApply() const {
  // Nothing is written over a field that could not be read (a dialog's list, say).
  return currentRedlineDocument_ && !captureFailure_ &&
         (currentChatState_ == ChatState::reviewing || currentChatState_ == ChatState::reviewed) &&
         hasAcceptedEdits();
}

bool ChatViewModel::canUndo() const {
  // Undo needs a selected version; after undoing the first version the index is -1, so no further
  // undo is offered.
  return (currentChatState_ == ChatState::reviewed || currentChatState_ == ChatState::idle) &&
         !messages_.isEmpty() && !documentVersions_.isEmpty() && currentVersionIndex_ >= 0;
}

// --- sending -----------------------------------------------------------------------------------

void ChatViewModel::sendMessage(const Prompt& prompt) {
  // A blank prompt is refused even when the state would allow sending; the log records the state
  // and whether the text was blank.
  if (!canSendMessage() || prompt.text.isEmpty()) {
    Log::write(chat_log::cannotSend(enumName(currentChatState_), prompt.text.isEmpty()));
    return;
  }
  // A new message during a review discards the redline, with any undecided edits, and resets the
  // edit index.
  if ((currentChatState_ == ChatState::reviewing || currentChatState_ == ChatState::reviewed) &&
      currentRedlineDocument_) {
    Log::write(chat_log::rejectingEditsForNewMessage());
    setCurrentRedlineDocument(std::nullopt);
    setCurrentEditIndex(0);
  }
  setState(ChatState::composing);
  Log::write(chat_log::stateComposing());

  setCurrentUserPrompt(prompt.text);
  lastPrompt_ = prompt;

  // A new request starts with no error shown, and with it the refusal is reset.
  setError(std::nullopt);
  if (onToggleDocumentExpansion) onToggleDocumentExpansion(false);

  setState(ChatState::thinking);
  Log::write(chat_log::stateThinking());
  // The previous response's text is cleared so the new deltas start from nothing.
  setThinking(std::nullopt);
  setMessageToUser(std::nullopt);

  // The request is built from the document as it stands at send time.
  startStream(prompt, currentDocument());
}

void ChatViewModel::retryLastMessage() {
  if (!lastPrompt_) {
    Log::write(chat_log::nothingToRetry());
    return;
  }
  Log::write(chat_log::retrying());
  setError(std::nullopt);
  setState(ChatState::idle);
  // A copy, so the prompt passed to sendMessage() does not alias lastPrompt_, which sendMessage()
  // assigns.
  const Prompt again = *lastPrompt_;
  sendMessage(again);
}

void ChatViewModel::startStream(const Prompt& prompt, AttributedText document) {
  auto annotated = turn_.begin(prompt.text, std::move(document));
  // Read after begin(), so it identifies this request; runStreamRequest() checks it after its
  // awaits.
  const quint64 generation = turn_.generation();
  // The request goes out on the next turn, holding the session until its stream ends.
  QTimer::singleShot(
      0, this, [self = shared_from_this(), generation, prompt, annotated = std::move(annotated)] {
        // Runs from the event loop with this as the timer's context; the captured self keeps the
        // session alive until then.
        self->runStreamRequest(generation, prompt, annotated);
      });
}

QCoro::Task<> ChatViewModel::runStreamRequest(quint64 generation, Prompt prompt,
                                              DocumentTextProcessor::AnnotatedDocument document) {
  // Holds the session across the co_awaits below.
  const auto self = shared_from_this();
  const std::optional<QString> library = RequestComposer::libraryContext(
      prompt.librarySelection, prompt.libraryContext, libraryManager_.library());
  std::optional<QString> screenshot;
  if (prompt.screenshot) {
    // Awaits a copy, so a later awaitScreenshotFile() does not change the future this request
    // waits on.
    const QFuture<void> written = screenshotWritten_;
    co_await written;
    const QUrl file = *prompt.screenshot;
    screenshot = co_await RequestComposer::screenshot(file);
  }
  // A request whose generation is no longer current after the awaits is dropped unsent.
  if (!turn_.isCurrent(generation)) co_return;  // cancelled before it was sent

  // The session id from an earlier response goes along, so the backend can continue that chat.
  ComposedRequest composed = turn_.compose(document, library, std::move(screenshot),
                                           prompt.voiceIds, currentChatSessionId_);
  turn_.send(generation, std::move(composed), this, streamHandlers());
}

// The stream's connections hold the session until the stream ends.
ChatTurn::Handlers ChatViewModel::streamHandlers() {
  const auto self = shared_from_this();
  return {.step = [self](const ResponseAssembler::Step& step) { self->applyStep(step); },
          .failed =
              [self](const ResponseAssembler::Step& step) {
                // An error step ends the request with its text as the error and its refusal, which
                // decides whether a retry is offered.
                self->failRequest(step.text, step.refusal);
              },
          .stopped = {}};
}

void ChatViewModel::applyStep(const ResponseAssembler::Step& step) {
  using Kind = ResponseAssembler::Step::Kind;
  switch (step.kind) {
    case Kind::session:
      // Kept for the next compose() in runStreamRequest().
      currentChatSessionId_ = step.text;
      Log::write(chat_log::chatSessionIdReceived(step.text));
      break;
    case Kind::thinking:
      appendText(currentThinking_, step.text, &ChatViewModel::currentThinkingChanged);
      break;
    case Kind::message:
      appendText(currentMsgToUser_, step.text, &ChatViewModel::currentMsgToUserChanged);
      break;
    case Kind::edits:
    case Kind::usage:
      break;  // recorded in the turn
    case Kind::failed:
      break;  // ends the request: see failRequest()
    case Kind::done:
      // Any error shown is cleared before finishing, since the stream ended normally.
      setError(std::nullopt);
      finishResponse();
      break;
  }
}

void ChatViewModel::stopRequest() {
  turn_.stop();
}

// The request is over: its stream is dropped (a later event or its finish changes nothing), the
// session is idle with the error shown, and the prompt goes back to whoever typed it.
void ChatViewModel::failRequest(const QString& error, Refusal refusal) {
  // The turn is closed first, so no later step or finish of this stream reaches the session.
  turn_.close();
  setError(error, refusal);
  setState(ChatState::idle);
  // Hands back the prompt shown for this request, so its text can be restored for editing.
  emit requestFailed(currentUserPrompt_);
}

namespace {

bool hasText(const std::optional<QString>& text) {
  return text && !text->isEmpty();
}

}  // namespace

void ChatViewModel::finishResponse() {
  const QList<TextEdit> edits = turn_.edits();
  // A done stream with no edits, no thinking and no message text is treated as a failure with the
  // no-response error.
  if (edits.isEmpty() && !hasText(currentThinking_) && !hasText(currentMsgToUser_)) {
    // Nothing to review or read: a failure, though the stream said it was done.
    Log::write(chat_log::noValidEdits());
    failRequest(ResponseAssembler::kNoResponse);
    return;
  }
  const AttributedText document = currentDocument();
  // The redline is built against the current document and the turn's text blocks.
  const RedlineDocument redline(document, edits, turn_.textBlocks());
  const Prompt sent = lastPrompt_.value_or(Prompt{});
  ChatMessage message{.timestamp = QDateTime::currentDateTime(),
                      .userPrompt = currentUserPrompt_,
                      .thinkingContent = currentThinking_,
                      .messageToUser = currentMsgToUser_,
                      .redlineDocument = redline,
                      .voiceIds = sent.voiceIds,
                      .screenshotURL = sent.screenshot,
                      .librarySelection = sent.librarySelection};
  // Every finished response is recorded, with or without edits; the message keeps the redline
  // before any decision.
  messages_.append(message);
  emit messagesChanged();

  // With edits the review opens at the first edit and the document is expanded; without them the
  // session returns to idle.
  if (!edits.isEmpty()) {
    setCurrentRedlineDocument(redline);
    setCurrentEditIndex(0);
    setState(ChatState::reviewing);
    if (onToggleDocumentExpansion) onToggleDocumentExpansion(true);
  } else {
    setCurrentRedlineDocument(std::nullopt);
    setCurrentEditIndex(0);
    setState(ChatState::idle);
    Log::write(chat_log::informationalResponse());
    Log::write(chat_log::noValidEdits());
  }
  // The message text now lives in the recorded message; the thinking stays until the next send
  // clears it.
  setMessageToUser(std::nullopt);
  // Clears the turn's edits so the next response starts with none.
  turn_.clearEdits();
}

// --- review decisions --------------------------------------------------------------------------

// One decision or many, in one way: the decision is set on each edit, the redline published,
// each edit that carries the server's id reported (not awaited, a failure only logged), and the
// review's end checked.
void ChatViewModel::recordDecision(const QList<qsizetype>& editIndices, bool accepted) {
  // Works on a copy and publishes it whole; both callers check that a redline is held before
  // calling.
  RedlineDocument redline = *currentRedlineDocument_;
  // Returns what is to be reported to the backend: only edits carrying the server's id produce a
  // report.
  const QStringList reports = turn_.decide(redline, editIndices, accepted);
  setCurrentRedlineDocument(redline);
  turn_.report(reports, accepted);
  checkReviewComplete();
}

void ChatViewModel::setEditDecision(const QUuid& id, bool accepted) {
  if (!currentRedlineDocument_) return;
  // An id not found in the redline is ignored.
  const std::optional<qsizetype> index = ChatTurn::indexOf(*currentRedlineDocument_, id);
  if (!index) return;
  recordDecision({*index}, accepted);
}

void ChatViewModel::acceptEdit(const QUuid& id) {
  setEditDecision(id, true);
}

void ChatViewModel::rejectEdit(const QUuid& id) {
  setEditDecision(id, false);
}

void ChatViewModel::acceptAllEdits() {
  if (!currentRedlineDocument_) return;
  recordDecision(ChatTurn::everyEdit(*currentRedlineDocument_), true);
}

void ChatViewModel::checkReviewComplete() {
  const ChatState next = ChatTurn::afterDecision(currentChatState_, currentRedlineDocument_);
  // The state is set only when afterDecision() gives a different one, so no change signal fires
  // otherwise.
  if (next != currentChatState_) setState(next);
}

// --- apply, undo and refresh --------------------------------------------------------------------

QCoro::Task<> ChatViewModel::applyChanges() {
  if (!currentRedlineDocument_ || !canApply()) co_return;
  RedlineDocument redline = *currentRedlineDocument_;
  for (TextEdit& edit : redline.edits) {
    // Edits still pending at apply time count as rejected, so only accepted edits reach the final
    // text.
    if (edit.pending()) {
      edit.isAccepted = false;
      Log::write(chat_log::unreviewedEditRejected(edit.canonicalId()));
    }
  }
  setCurrentRedlineDocument(redline);
  // From the redline's own original: the document it was made for.
  const AttributedText finalText = redline.finalAttributedText();
  const std::optional<qsizetype> caret =
      documentCaret_ ? std::optional<qsizetype>(redline.finalOffset(*documentCaret_))
                     : std::nullopt;
  documentCaret_ = caret;
  // The version records the last message as its source and the redline as applied, which
  // undoLastApply() reopens later.
  documentVersions_.append(DocumentVersion{
      .document = finalText,
      .timestamp = QDateTime::currentDateTime(),
      .sourceMessageId = messages_.isEmpty() ? std::nullopt : std::optional(messages_.last().id),
      .appliedRedlineDocument = redline});
  // The id is taken before the co_await, because the list may change while the write-back runs.
  const QUuid version = documentVersions_.last().id;
  setCurrentVersionIndex(documentVersions_.size() - 1);

  setCurrentRedlineDocument(std::nullopt);
  setCurrentEditIndex(0);
  setCurrentUserPrompt(QString());
  // The session is idle before the write-back starts, so the user can go on while it runs.
  setState(ChatState::idle);
  // The session stays alive to record the outcome, whoever drops it meanwhile.
  const auto self = shared_from_this();
  // The write-back is given the original text the redline was made for.
  const AttributedText field = redline.originalAttributedString;
  const bool written = co_await writeBack_.write(finalText, caret, field);
  // The version is found again by its id: an undo may have come meanwhile.
  for (DocumentVersion& applied : documentVersions_) {
    if (applied.id != version) continue;
    // The write-back outcome is recorded on that version, whichever version is current by then.
    applied.writeBack = written ? WriteBackStatus::written : WriteBackStatus::failed;
    emit documentVersionsChanged();
  }
}

void ChatViewModel::undoLastApply() {
  if (!canUndo()) return;
  // The caret known is in the applied text, not in the one reopened.
  documentCaret_.reset();
  const qsizetype k = currentVersionIndex_;
  const auto messageWithId = [this](const std::optional<QUuid>& id) -> const ChatMessage* {
    if (!id) return nullptr;
    for (const ChatMessage& message : messages_) {
      if (message.id == *id) return &message;
    }
    return nullptr;
  };
  RedlineDocument reopened;
  if (k == 0) {
    // Back to the captured document, with the edits of the response that was applied to it,
    // undecided.
    const ChatMessage* source = messageWithId(documentVersions_.first().sourceMessageId);
    // When the first version's source message is not found, the first message is used.
    if (!source) source = &messages_.first();
    reopened = source->redlineDocument;
  } else {
    const DocumentVersion& previous = documentVersions_[k - 1];
    const ChatMessage* source = messageWithId(previous.sourceMessageId);
    // Without a source message for the previous version, nothing is undone.
    if (!source) return;
    // The redline as it was applied, whole: its edits never meet another document's text.
    reopened = previous.appliedRedlineDocument.value_or(source->redlineDocument);
  }
  setCurrentRedlineDocument(reopened);
  // From k = 0 this gives -1, so the current document falls back to the initial document.
  setCurrentVersionIndex(k - 1);
  setState(ChatState::reviewing);
}

QCoro::Task<> ChatViewModel::refreshDocumentFromSource() {
  // The session stays alive until the refresh has ended, whoever drops it meanwhile.
  const auto self = shared_from_this();
  co_await refresh_.run();
}

std::optional<AttributedText> ChatViewModel::capturedDocument(
    const Result<AccessibilityManager::Capture>& captured) {
  // A failed capture gives no document.
  if (!captured) return std::nullopt;
  if (captured->text && !captured->text->text().isEmpty()) return *captured->text;
  // Worked case: a capture with a caret offset but no text, or with empty text, gives an empty
  // document rather than none.
  if (captured->text || captured->caretOffset) return AttributedText();
  return std::nullopt;
}

bool ChatViewModel::landCapture(const Result<AccessibilityManager::Capture>& captured,
                                Landing landing) {
  const std::optional<AttributedText> document = capturedDocument(captured);
  if (!document) {
    // A refresh that fails keeps the document read before.
    if (!initialDocument_) {
      // A capture that succeeded but read nothing is reported as no text field.
      const Error why = captured ? CaptureError{CaptureError::Kind::noTextField} : captured.error();
      publish(this, captureFailure_, std::optional<Error>(why),
              &ChatViewModel::captureFailureChanged);
    }
    return false;
  }
  if (captureFailure_) {
    publish(this, captureFailure_, std::optional<Error>(), &ChatViewModel::captureFailureChanged);
  }
  // The redline first: the views that hear of the new document find its redline there.
  documentFormattingNotRead_ = captured->formattingNotRead;
  documentCaretNotPutBack_ = captured->caretNotPutBack;
  documentMarkerMayBeLeft_ = captured->markerMayBeLeft;
  // The redline of the plain document, with no edits, is published before the document itself.
  setCurrentRedlineDocument(RedlineDocument(*document));
  setInitialDocument(document);
  // The caret is replaced even when the capture gave none, so an old offset is never applied to
  // new text.
  documentCaret_ = captured->caretOffset;
  // A first capture stops here; only a refresh updates the capture time and shows the badge.
  if (landing == Landing::show) return true;

  publish(this, documentCaptureTime_, QDateTime::currentDateTime(),
          &ChatViewModel::documentSourceChanged);
  // The badge shows the word count of the refreshed text and the source application.
  refresh_.showBadge(DocumentTextProcessor::wordCount(document->text()), documentSourceApp_);
  return true;
}

}  // namespace velto
