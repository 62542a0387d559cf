#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "chat/Prompt.h"
#include "chat_model/ChatState.h"
#include "chat_model/LibrarySelection.h"
#include "pickers/FocusField.h"
#include "pickers/LibraryContextNode.h"

namespace velto {

class ChatViewModel;
class Scheduler;

// Text the builder of a prompt view hands in besides the captured document.
struct PreloadedTextContext {
  std::optional<QString> textAbove;
  std::optional<QString> selectedText;
  std::optional<QString> textBelow;
};

// The host's submit action: the trimmed prompt with the voices (sorted), the screenshot when it
// goes along and the library passages.
using PromptSubmitAction = std::function<void(const Prompt& prompt)>;

// What a prompt view is built with: its chat session, where it schedules, the
// screenshot taken when the window opened, preloaded text and the submit action.
struct InputViewContext {
  std::shared_ptr<ChatViewModel> chat;
  Scheduler& scheduler;
  std::optional<QUrl> screenshotURL;
  PreloadedTextContext preloaded;
  PromptSubmitAction onSubmit;
};

// The state of the prompt window's input view that its widgets edit: the prompt being typed,
// the keyboard focus, the context chosen for the next request and which picker popover is
// open. The widgets read and write it here and keep none of it themselves. Each value is
// announced by its change signal after it is stored, and only when it changes.
//
// Made with an InputViewContext, it is also the logic of the prompt view over its chat session:
// submitting, the document's expansion and the review panel's order, the focus by chat
// state, the focus given back after a popover. Its handlers act only on changes after
// appear(). Without a context it only holds the state.
class InputViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
  Q_PROPERTY(std::optional<velto::FocusField> focusedField READ focusedField WRITE setFocusedField
                 NOTIFY focusedFieldChanged)
  Q_PROPERTY(bool isScreenshotIncluded READ isScreenshotIncluded WRITE setScreenshotIncluded NOTIFY
                 isScreenshotIncludedChanged)
  Q_PROPERTY(velto::VoiceSelection voiceSelection READ voiceSelection WRITE setVoiceSelection NOTIFY
                 voiceSelectionChanged)
  Q_PROPERTY(velto::LibrarySelection librarySelection READ librarySelection WRITE
                 setLibrarySelection NOTIFY librarySelectionChanged)
  Q_PROPERTY(bool isVoicePopoverShown READ isVoicePopoverShown WRITE setVoicePopoverShown NOTIFY
                 isVoicePopoverShownChanged)
  Q_PROPERTY(bool isContextPopoverShown READ isContextPopoverShown WRITE setContextPopoverShown
                 NOTIFY isContextPopoverShownChanged)
  Q_PROPERTY(bool showSubmitButton READ showSubmitButton WRITE setShowSubmitButton NOTIFY
                 showSubmitButtonChanged)
  Q_PROPERTY(bool isDocumentExpanded READ isDocumentExpanded WRITE setDocumentExpandedState NOTIFY
                 isDocumentExpandedChanged)
  Q_PROPERTY(bool isWindowFocused READ isWindowFocused WRITE setWindowFocused NOTIFY
                 isWindowFocusedChanged)
  Q_PROPERTY(bool isDocumentVisible READ isDocumentVisible NOTIFY isDocumentVisibleChanged)
  Q_PROPERTY(bool isThinkingExpanded READ isThinkingExpanded NOTIFY isThinkingExpandedChanged)
  Q_PROPERTY(bool isDocumentFocused READ isDocumentFocused WRITE setDocumentFocused NOTIFY
                 isDocumentFocusedChanged)
  Q_PROPERTY(bool isCapturing READ isCapturing WRITE setCapturing NOTIFY isCapturingChanged)

 public:
  explicit InputViewModel(QObject* parent = nullptr);
  explicit InputViewModel(InputViewContext context, QObject* parent = nullptr);
  // Takes its expansion callback off the chat session, which a running stream keeps alive.
  ~InputViewModel() override;

  // The spacer above the document while the window shows nothing but the document.
  static constexpr int kSpacerAbovePreview = 250;
  static constexpr int kSpacerAboveEmptyNote = 430;
  // After a popover closed, the prompt editor takes the focus back this much later.
  static constexpr int kRefocusDelayMs = 100;

  const QString& prompt() const { return prompt_; }
  const std::optional<FocusField>& focusedField() const { return focusedField_; }
  // Whether the screenshot goes with the next request (the input view's choice, which it hands
  // on when it submits).
  bool isScreenshotIncluded() const { return isScreenshotIncluded_; }
  const VoiceSelection& voiceSelection() const { return voiceSelection_; }
  const LibrarySelection& librarySelection() const { return librarySelection_; }
  bool isVoicePopoverShown() const { return isVoicePopoverShown_; }
  bool isContextPopoverShown() const { return isContextPopoverShown_; }
  // The host lets the prompt editor show its submit button.
  bool showSubmitButton() const { return showSubmitButton_; }

  void setPrompt(const QString& prompt);
  void setFocusedField(std::optional<FocusField> field);
  void setScreenshotIncluded(bool included);
  void setVoiceSelection(const VoiceSelection& selection);
  void setLibrarySelection(const LibrarySelection& selection);
  void setVoicePopoverShown(bool shown);
  void setContextPopoverShown(bool shown);
  void setShowSubmitButton(bool show);

  // Ctrl+F and Ctrl+D: the focus goes to the picker first, then its popover opens or closes.
  // In this order, whoever gives the focus back when a popover closes (on its flag's signal)
  // has the last word, and the focus does not stay on a closed popover.
  void toggleVoicePopover();
  void toggleContextPopover();

  // The prompt view's own state.
  bool isDocumentExpanded() const { return isDocumentExpanded_; }
  void setDocumentExpandedState(bool expanded);
  bool isWindowFocused() const { return isWindowFocused_; }
  void setWindowFocused(bool focused);
  bool isDocumentVisible() const { return isDocumentVisible_; }
  bool isThinkingExpanded() const { return isThinkingExpanded_; }
  bool isDocumentFocused() const { return isDocumentFocused_; }
  void setDocumentFocused(bool focused);
  // While the document is being read: the document section shows its spacer alone.
  bool isCapturing() const { return isCapturing_; }
  void setCapturing(bool capturing);
  const std::optional<QString>& textContext() const { return textContext_; }
  const QList<LibraryContextNode>& libraryContextNodes() const { return libraryContextNodes_; }
  void setLibraryContextNodes(QList<LibraryContextNode> nodes);

  // With a context: the logic of the prompt view.
  const std::optional<QUrl>& screenshotURL() const;
  // The screenshot's file could not be written: it goes with no request from now on.
  void dropScreenshot();
  // Loads the preloaded text, decides whether the screenshot goes along and takes the chat
  // session's expansion callback; the change handlers act from now on.
  void appear();
  // Hands the trimmed prompt to the host; a blank one, or one while a request runs, stays.
  void submitPrompt();
  // "Screenshot · 2 Voices · 1 Context" of what goes with the next request.
  QString additionalInfoSummary() const;
  // The session's callback: expands or collapses the document and shows or hides the panel.
  void setDocumentExpanded(bool expanded);
  void handleTranscriptTap();
  // Ctrl+S: with a screenshot, it goes along or not.
  void toggleScreenshot();
  // The height of the spacer above the document, none when it is not shown.
  std::optional<int> topSpacerHeight() const;
  // Whether the document section shows the "Empty Document" note: an empty document without an
  // edit to draw.
  bool showsEmptyDocumentNote() const;
  // Whether the transcript is shown.
  bool showsTranscript() const;

  // Whether a preloaded text is short enough for the screenshot to go along by default: fewer
  // than 30 pieces between blanks (U+0020 only).
  static bool includesScreenshotByDefault(const std::optional<QString>& textContext);

 signals:
  void promptChanged(const QString& prompt);
  void focusedFieldChanged(const std::optional<velto::FocusField>& field);
  void isScreenshotIncludedChanged(bool included);
  void voiceSelectionChanged(const velto::VoiceSelection& selection);
  void librarySelectionChanged(const velto::LibrarySelection& selection);
  void isVoicePopoverShownChanged(bool shown);
  void isContextPopoverShownChanged(bool shown);
  void showSubmitButtonChanged(bool show);
  void isDocumentExpandedChanged(bool expanded);
  void isWindowFocusedChanged(bool focused);
  void isDocumentVisibleChanged(bool visible);
  void isThinkingExpandedChanged(bool expanded);
  void isDocumentFocusedChanged(bool focused);
  void isCapturingChanged(bool capturing);
  void libraryContextNodesChanged();
  // The document expanded (true) or collapsed: the review panel comes back or goes out of sight.
  void reviewPanelOrdered(bool shown);

 private:
  void connectHandlers();
  void loadTextContext();
  void handlePromptChange(const QString& prompt);
  void handleFocusChange(const std::optional<FocusField>& field);
  void handleVoicePopoverChange(bool shown);
  void handleContextPopoverChange(bool shown);
  void handleChatStateChange(ChatState state);
  void updateEditReviewVisibility(bool expanded);
  void setDocumentVisible(bool visible);
  void setThinkingExpanded(bool expanded);
  bool isReviewing() const;

  QString prompt_;
  std::optional<FocusField> focusedField_;
  bool isScreenshotIncluded_ = true;
  VoiceSelection voiceSelection_;
  LibrarySelection librarySelection_;
  bool isVoicePopoverShown_ = false;
  bool isContextPopoverShown_ = false;
  bool showSubmitButton_ = false;
  bool isDocumentExpanded_ = true;
  bool isWindowFocused_ = true;
  bool isDocumentVisible_ = true;
  bool isThinkingExpanded_ = true;
  bool isDocumentFocused_ = false;
  bool isCapturing_ = false;
  std::optional<QString> textContext_;
  QList<LibraryContextNode> libraryContextNodes_;

  std::unique_ptr<InputViewContext> context_;
  bool appeared_ = false;
};

}  // namespace velto
