#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QUuid>
#include <memory>
#include <optional>

#include "chat/ChatTurn.h"
#include "chat/ResponseAssembler.h"
#include "chat_model/ChatMessage.h"
#include "chat_model/ChatState.h"
#include "chat_model/DocumentTextProcessor.h"
#include "chat_model/RedlineDocument.h"
#include "core/AttributedText.h"
#include "core/Error.h"
#include "service/StreamEvent.h"

namespace velto {

class BackendAPIClient;
class CompletionStream;
class ScreenshotManager;

// The redline chat of the attributed-string inspector: one prompt at a time over the inspector's
// own copy of a captured text, through the real completion stream and edit conversion, with the
// streamed edits reviewed one by one and the accepted ones applied to that copy only. Nothing is
// written into another application, no decision is reported, no voices, library or chat session
// go with a request.
//
// A turn (the chat session's ChatTurn, with the inspector's options) runs from sendMessage()
// until done, an error (event or failed request) or cancelStream(); the turn's redline is built
// from the document it was sent with. Once a turn is closed or replaced, nothing its stream
// still delivers reaches the model.
class AttributedStringDebugViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString userPrompt READ userPrompt WRITE setUserPrompt NOTIFY userPromptChanged)
  Q_PROPERTY(QList<velto::ChatMessage> messages READ messages NOTIFY messagesChanged)
  Q_PROPERTY(
      std::optional<QString> currentThinking READ currentThinking NOTIFY currentThinkingChanged)
  Q_PROPERTY(
      std::optional<QString> currentMsgToUser READ currentMsgToUser NOTIFY currentMsgToUserChanged)
  Q_PROPERTY(velto::ChatState currentChatState READ currentChatState NOTIFY currentChatStateChanged)
  Q_PROPERTY(
      std::optional<velto::RedlineDocument> currentRedlineDocument READ currentRedlineDocument WRITE
          setCurrentRedlineDocument NOTIFY currentRedlineDocumentChanged)
  Q_PROPERTY(std::optional<velto::AttributedText> attributedString READ attributedString WRITE
                 setAttributedString NOTIFY attributedStringChanged)
  Q_PROPERTY(bool isStreaming READ isStreaming NOTIFY isStreamingChanged)
  Q_PROPERTY(bool includeScreenshot READ includeScreenshot WRITE setIncludeScreenshot NOTIFY
                 includeScreenshotChanged)

 public:
  using UsageTokens = ChatTurn::UsageTokens;

  AttributedStringDebugViewModel(BackendAPIClient& backend, ScreenshotManager& screenshots,
                                 QObject* parent = nullptr);
  ~AttributedStringDebugViewModel() override;

  const QString& userPrompt() const { return userPrompt_; }
  const QList<ChatMessage>& messages() const { return messages_; }
  const std::optional<QString>& currentThinking() const { return currentThinking_; }
  const std::optional<QString>& currentMsgToUser() const { return currentMsgToUser_; }
  ChatState currentChatState() const { return currentChatState_; }
  const std::optional<RedlineDocument>& currentRedlineDocument() const {
    return currentRedlineDocument_;
  }
  const std::optional<AttributedText>& attributedString() const { return attributedString_; }
  bool isStreaming() const { return isStreaming_; }
  bool includeScreenshot() const { return includeScreenshot_; }

  // Not published: the last usage event's counts, and the screenshot sent with the turn.
  const std::optional<UsageTokens>& currentUsageTokens() const { return turn_.usage(); }
  const std::optional<QUrl>& currentScreenshotURL() const { return currentScreenshotURL_; }
  const QList<DocumentTextProcessor::TextBlock>& currentTextBlocks() const {
    return turn_.textBlocks();
  }
  // The stream of the running (or last) turn; null before the first request.
  const std::shared_ptr<CompletionStream>& currentStream() const { return turn_.stream(); }

  void setUserPrompt(QString prompt);
  void setIncludeScreenshot(bool include);
  // The host's hand-over of a captured text (and the document to review with it).
  void setAttributedString(std::optional<AttributedText> text);
  void setCurrentRedlineDocument(std::optional<RedlineDocument> document);

  // From idle only, with a prompt (white space counts) and a text.
  Q_INVOKABLE bool canSendMessage() const;
  // In reviewed, with a document none of whose edits is pending.
  Q_INVOKABLE bool canApply() const;

  Q_INVOKABLE void sendMessage();
  Q_INVOKABLE void acceptEdit(const QUuid& id);
  Q_INVOKABLE void rejectEdit(const QUuid& id);
  // The edit's decision undone; the state stays as it is (reviewed stays reviewed, but
  // canApply() waits until the edit is decided again).
  Q_INVOKABLE void markEditPending(const QUuid& id);
  Q_INVOKABLE void acceptAllEdits();
  Q_INVOKABLE void rejectAllEdits();
  // The accepted edits applied to the model's own text; back to idle.
  Q_INVOKABLE void applyChanges();
  // Stops the turn; what it brought so far stays shown.
  Q_INVOKABLE void cancelStream();
  void checkReviewComplete();

 signals:
  void userPromptChanged(const QString& prompt);
  void messagesChanged();
  void currentThinkingChanged(const std::optional<QString>& thinking);
  void currentMsgToUserChanged(const std::optional<QString>& message);
  void currentChatStateChanged(velto::ChatState state);
  void currentRedlineDocumentChanged();
  void attributedStringChanged();
  void isStreamingChanged(bool streaming);
  void includeScreenshotChanged(bool include);

 private:
  QCoro::Task<> runStream(quint64 generation, DocumentTextProcessor::AnnotatedDocument document);
  ChatTurn::Handlers streamHandlers();
  void handleStreamEvent(const ResponseAssembler::Step& step);
  void handleError(const QString& description);
  void finishResponse();
  void setDecision(const QUuid& id, std::optional<bool> decision);
  void setDecisionOfAll(bool accepted);

  void setState(ChatState state);
  void setStreaming(bool streaming);
  void setThinking(std::optional<QString> thinking);
  void setMessageToUser(std::optional<QString> message);

  ScreenshotManager& screenshots_;

  QString userPrompt_;
  QList<ChatMessage> messages_;
  std::optional<QString> currentThinking_;
  std::optional<QString> currentMsgToUser_;
  ChatState currentChatState_ = ChatState::idle;
  std::optional<RedlineDocument> currentRedlineDocument_;
  std::optional<AttributedText> attributedString_;
  bool isStreaming_ = false;
  bool includeScreenshot_ = false;

  std::optional<QUrl> currentScreenshotURL_;
  // Sent from idle only, without voices or library; an error closes it; Apply changes only the
  // model's own text.
  ChatTurn turn_;
};

}  // namespace velto
