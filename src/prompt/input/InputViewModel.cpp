/*
 * Holds the prompt input's state (the prompt text, focus, the screenshot flag, the voice and
 * library selections, the popover flags and the document flags) and announces each change through
 * a signal only when the value differs. The constructor that takes a context wires handlers to
 * those signals, but each handler acts only after `appear()`. That call loads the preloaded text,
 * sets the screenshot default and installs the chat session's callback for expanding the document.
 * `submitPrompt` passes the trimmed text and the selections to `onSubmit` and posts a summary to
 * the chat session. Changes of the chat state set the document's visibility and the focus, and
 * closing a popover returns the focus to the editor after a delay.
 */
#include "prompt/input/InputViewModel.h"

#include <QPointer>

#include "chat/ChatViewModel.h"
#include "core/Log.h"
#include "core/Published.h"
#include "core/Scheduler.h"
#include "prompt/input/LogLines.h"

namespace velto {

namespace {

// Stores and announces the value only when it differs: the widgets write back what they show,
// and an echo of an unchanged value must not start another round.
template <class T, class V, class... SignalArgs>
void publishChange(InputViewModel* model, T& member, V&& value,
                   void (InputViewModel::*changed)(SignalArgs...)) {
  if (member == value) return;
  publish(model, member, std::forward<V>(value), changed);
}

}  // namespace

using namespace Qt::StringLiterals;

// Without a context no handlers are connected, and the methods that need a context return early or
// give empty values.
InputViewModel::InputViewModel(QObject* parent) : QObject(parent) {}

// `connectHandlers` reads `context_`, so it must run after the member is set.
InputViewModel::InputViewModel(InputViewContext context, QObject* parent)
    : QObject(parent), context_(std::make_unique<InputViewContext>(std::move(context))) {
  connectHandlers();
}

InputViewModel::~InputViewModel() {
  // The session may outlive the view (a running stream holds it): it must not call back here.
  if (context_ && context_->chat && appeared_) context_->chat->onToggleDocumentExpansion = nullptr;
}

void InputViewModel::setPrompt(const QString& prompt) {
  publishChange(this, prompt_, prompt, &InputViewModel::promptChanged);
}

void InputViewModel::setFocusedField(std::optional<FocusField> field) {
  publishChange(this, focusedField_, field, &InputViewModel::focusedFieldChanged);
}

void InputViewModel::setScreenshotIncluded(bool included) {
  publishChange(this, isScreenshotIncluded_, included,
                &InputViewModel::isScreenshotIncludedChanged);
}

void InputViewModel::setVoiceSelection(const VoiceSelection& selection) {
  publishChange(this, voiceSelection_, selection, &InputViewModel::voiceSelectionChanged);
}

void InputViewModel::setLibrarySelection(const LibrarySelection& selection) {
  publishChange(this, librarySelection_, selection, &InputViewModel::librarySelectionChanged);
}

void InputViewModel::setVoicePopoverShown(bool shown) {
  publishChange(this, isVoicePopoverShown_, shown, &InputViewModel::isVoicePopoverShownChanged);
}

void InputViewModel::setContextPopoverShown(bool shown) {
  publishChange(this, isContextPopoverShown_, shown, &InputViewModel::isContextPopoverShownChanged);
}

void InputViewModel::setShowSubmitButton(bool show) {
  publishChange(this, showSubmitButton_, show, &InputViewModel::showSubmitButtonChanged);
}

void InputViewModel::toggleVoicePopover() {
  setFocusedField(FocusField::voicePopover);
  setVoicePopoverShown(!isVoicePopoverShown_);
}

void InputViewModel::toggleContextPopover() {
  setFocusedField(FocusField::contextPopover);
  setContextPopoverShown(!isContextPopoverShown_);
}

void InputViewModel::setDocumentExpandedState(bool expanded) {
  publishChange(this, isDocumentExpanded_, expanded, &InputViewModel::isDocumentExpandedChanged);
}

void InputViewModel::setWindowFocused(bool focused) {
  publishChange(this, isWindowFocused_, focused, &InputViewModel::isWindowFocusedChanged);
}

void InputViewModel::setDocumentFocused(bool focused) {
  publishChange(this, isDocumentFocused_, focused, &InputViewModel::isDocumentFocusedChanged);
}

void InputViewModel::setCapturing(bool capturing) {
  publishChange(this, isCapturing_, capturing, &InputViewModel::isCapturingChanged);
}

void InputViewModel::setDocumentVisible(bool visible) {
  publishChange(this, isDocumentVisible_, visible, &InputViewModel::isDocumentVisibleChanged);
}

void InputViewModel::setThinkingExpanded(bool expanded) {
  publishChange(this, isThinkingExpanded_, expanded, &InputViewModel::isThinkingExpandedChanged);
}

void InputViewModel::setLibraryContextNodes(QList<LibraryContextNode> nodes) {
  // This setter stores and announces every call, including one with an unchanged list.
  libraryContextNodes_ = std::move(nodes);
  emit libraryContextNodesChanged();
}

const std::optional<QUrl>& InputViewModel::screenshotURL() const {
  // A static empty value lets the reference returned stay valid for a model without a context.
  static const std::optional<QUrl> none;
  return context_ ? context_->screenshotURL : none;
}

void InputViewModel::dropScreenshot() {
  // Nothing is announced; afterwards `toggleScreenshot` does nothing and the summary leaves out
  // the screenshot.
  if (context_) context_->screenshotURL.reset();
}

void InputViewModel::connectHandlers() {
  connect(this, &InputViewModel::promptChanged, this, [this](const QString& prompt) {
    // Each handler checks `appeared_`, so changes made before `appear()` (including the screenshot
    // default it sets) start no follow-up.
    if (appeared_) handlePromptChange(prompt);
  });
  connect(this, &InputViewModel::focusedFieldChanged, this,
          [this](const std::optional<FocusField>& field) {
            if (appeared_) handleFocusChange(field);
          });
  connect(this, &InputViewModel::isVoicePopoverShownChanged, this, [this](bool shown) {
    if (appeared_) handleVoicePopoverChange(shown);
  });
  connect(this, &InputViewModel::isContextPopoverShownChanged, this, [this](bool shown) {
    if (appeared_) handleContextPopoverChange(shown);
  });
  connect(this, &InputViewModel::isDocumentExpandedChanged, this, [this](bool expanded) {
    if (appeared_) updateEditReviewVisibility(expanded);
  });
  if (context_->chat) {
    connect(context_->chat.get(), &ChatViewModel::currentChatStateChanged, this,
            [this](ChatState state) {
              if (appeared_) handleChatStateChange(state);
            });
  }
}

void InputViewModel::appear() {
  // A second call, or a call without a context, does nothing; `appeared_` is set last, after the
  // text and the screenshot default are in place.
  if (!context_ || appeared_) return;
  loadTextContext();
  setScreenshotIncluded(includesScreenshotByDefault(textContext_));
  if (context_->chat) {
    const QPointer<InputViewModel> self(this);
    // The callback holds a `QPointer`, so once the model is gone the call does nothing.
    context_->chat->onToggleDocumentExpansion = [self](bool expanded) {
      if (self) self->setDocumentExpanded(expanded);
    };
  }
  appeared_ = true;
}

void InputViewModel::loadTextContext() {
  Log::write(prompt_input_log::loadingTextContext());
  const PreloadedTextContext& preloaded = context_->preloaded;
  // Missing parts count as empty: text above "ab", selection "c" and nothing below give "abc".
  const QString fullText = preloaded.textAbove.value_or(QString()) +
                           preloaded.selectedText.value_or(QString()) +
                           preloaded.textBelow.value_or(QString());
  // An empty result leaves `textContext_` unchanged.
  if (!fullText.isEmpty()) textContext_ = fullText;
  Log::write(prompt_input_log::textContextLoaded(
      fullText.size(), preloaded.selectedText.value_or(QString()).size()));
}

bool InputViewModel::includesScreenshotByDefault(const std::optional<QString>& textContext) {
  if (!textContext) return true;
  // Only space characters separate words and empty pieces are skipped: "one two  three" counts as
  // 3 words, so it is included; 30 or more words leave the screenshot out.
  return textContext->split(u' ', Qt::SkipEmptyParts).size() < 30;
}

bool InputViewModel::isReviewing() const {
  // Reads the chat session without checking it, so every caller checks `context_->chat` first.
  const ChatState state = context_->chat->currentChatState();
  return state == ChatState::reviewing || state == ChatState::reviewed;
}

void InputViewModel::submitPrompt() {
  if (!context_ || !context_->chat) return;
  const QString trimmed = prompt_.trimmed();
  if (trimmed.isEmpty()) return;
  const ChatState state = context_->chat->currentChatState();
  // A blank prompt or a session still composing or thinking submits nothing, and the prompt is
  // kept.
  if (state == ChatState::composing || state == ChatState::thinking) {
    Log::write(prompt_input_log::cannotSubmitWhile(enumName(state)));
    return;
  }
  QStringList voiceIds;
  for (const QString& id : voiceSelection_.selectedVoiceIds)
    voiceIds.append(id);
  // Sorting gives the log and the request a fixed order, whatever order the selection holds the
  // ids in.
  std::sort(voiceIds.begin(), voiceIds.end());
  Log::write(prompt_input_log::submitting(trimmed.size(), isScreenshotIncluded_, voiceIds));

  // Shown with the request in the transcript, once the request has gone out.
  const QString summary = additionalInfoSummary();
  // A weak pointer means the posted task does not keep the session alive, and it skips the update
  // if the session is already gone.
  const std::weak_ptr<ChatViewModel> chat = context_->chat;
  context_->scheduler.post(this, [chat, summary] {
    if (const auto session = chat.lock()) session->setCurrentAdditionalInfo(summary);
  });
  setShowSubmitButton(false);
  if (context_->onSubmit) {
    context_->onSubmit(Prompt{.text = trimmed,
                              .voiceIds = voiceIds,
                              .screenshot = isScreenshotIncluded_ ? screenshotURL() : std::nullopt,
                              .librarySelection = librarySelection_,
                              .libraryContext = std::nullopt});
  }
  // Clearing the prompt runs `handlePromptChange` once the view has appeared, which keeps the
  // submit button hidden.
  setPrompt(QString());
}

QString InputViewModel::additionalInfoSummary() const {
  QStringList parts;
  if (screenshotURL() && isScreenshotIncluded_) parts.append(u"Screenshot"_s);
  const auto voices = qsizetype(voiceSelection_.selectedVoiceIds.size());
  if (voices > 0)
    parts.append(QString::number(voices) + (voices == 1 ? u" Voice"_s : u" Voices"_s));
  const auto contexts = qsizetype(librarySelection_.selections.size());
  if (contexts > 0) {
    parts.append(QString::number(contexts) + (contexts == 1 ? u" Context"_s : u" Contexts"_s));
  }
  // Parts are joined with a middle dot: a screenshot, 2 voices and 1 context give "Screenshot · 2
  // Voices · 1 Context"; with nothing chosen the result is empty.
  return parts.join(u" \u00B7 "_s);
}

void InputViewModel::setDocumentExpanded(bool expanded) {
  if (!context_) return;
  setDocumentExpandedState(expanded);
  // The panel is ordered on every call, even when the expanded state does not change.
  emit reviewPanelOrdered(expanded);
}

void InputViewModel::updateEditReviewVisibility(bool expanded) {
  if (!context_->chat || !isReviewing()) return;
  emit reviewPanelOrdered(expanded);
}

void InputViewModel::handleTranscriptTap() {
  if (!context_ || !context_->chat) return;
  // Idle focuses the editor, reviewing and reviewed focus the document, and a busy session ignores
  // the tap.
  switch (context_->chat->currentChatState()) {
    case ChatState::idle:
      setFocusedField(FocusField::textEditor);
      break;
    case ChatState::reviewing:
    case ChatState::reviewed:
      setDocumentFocused(true);
      break;
    case ChatState::composing:
    case ChatState::thinking:
      break;
  }
}

void InputViewModel::toggleScreenshot() {
  if (screenshotURL()) setScreenshotIncluded(!isScreenshotIncluded_);
}

std::optional<int> InputViewModel::topSpacerHeight() const {
  if (!context_ || !context_->chat) return std::nullopt;
  if (showsTranscript()) return std::nullopt;
  // No spacer while the transcript is shown; otherwise its height depends on whether the
  // empty-document note is shown.
  return showsEmptyDocumentNote() ? kSpacerAboveEmptyNote : kSpacerAbovePreview;
}

bool InputViewModel::showsEmptyDocumentNote() const {
  if (!context_ || !context_->chat || isCapturing_) return false;
  // An edit into an empty document is drawn by the preview like any other.
  const ChatViewModel& chat = *context_->chat;
  const auto& redline = chat.currentRedlineDocument();
  return chat.currentDocument().text().isEmpty() && (!redline || redline->edits.isEmpty());
}

bool InputViewModel::showsTranscript() const {
  if (!context_ || !context_->chat) return false;
  const ChatViewModel& chat = *context_->chat;
  // A failed request stays in the transcript with its error.
  return !chat.messages().isEmpty() || chat.currentChatState() != ChatState::idle ||
         chat.currentError().has_value();
}

void InputViewModel::handlePromptChange(const QString& prompt) {
  setShowSubmitButton(!prompt.trimmed().isEmpty());
}

void InputViewModel::handleFocusChange(const std::optional<FocusField>& field) {
  if (context_->chat) context_->chat->setTextEditorFocused(field == FocusField::textEditor);
}

void InputViewModel::handleVoicePopoverChange(bool shown) {
  // Opening the popover, having no session or reviewing leaves the focus where it is; closing it
  // returns the focus to the editor after `kRefocusDelayMs`.
  if (shown || !context_->chat || isReviewing()) return;
  context_->scheduler.postDelayed(this, std::chrono::milliseconds(kRefocusDelayMs),
                                  [this] { setFocusedField(FocusField::textEditor); });
}

void InputViewModel::handleContextPopoverChange(bool shown) {
  // Unlike the voice popover, focus returns only if it is still on the context popover, so focus
  // that has moved elsewhere in the meantime is not taken back.
  if (shown || focusedField_ != FocusField::contextPopover || !context_->chat || isReviewing()) {
    return;
  }
  context_->scheduler.postDelayed(this, std::chrono::milliseconds(kRefocusDelayMs),
                                  [this] { setFocusedField(FocusField::textEditor); });
}

void InputViewModel::handleChatStateChange(ChatState state) {
  // Composing and thinking hide the document and clear the focus; reviewing shows the document and
  // focuses it; idle shows it and expands the thinking section; reviewed changes nothing.
  switch (state) {
    case ChatState::composing:
    case ChatState::thinking:
      setDocumentVisible(false);
      setFocusedField(std::nullopt);
      break;
    case ChatState::reviewing:
      setDocumentVisible(true);
      setDocumentFocused(true);
      break;
    case ChatState::idle:
      setDocumentVisible(true);
      setThinkingExpanded(true);
      break;
    case ChatState::reviewed:
      break;
  }
}

}  // namespace velto
