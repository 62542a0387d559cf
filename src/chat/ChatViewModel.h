#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

#include "capture/AccessibilityManager.h"
#include "chat/ChatDesktop.h"
#include "chat/ChatTurn.h"
#include "chat/DocumentRefresh.h"
#include "chat/DocumentWriteBack.h"
#include "chat/Prompt.h"
#include "chat/ResponseAssembler.h"
#include "chat_model/ChatMessage.h"
#include "chat_model/ChatState.h"
#include "chat_model/DocumentTextProcessor.h"
#include "chat_model/LibrarySelection.h"
#include "chat_model/RedlineDocument.h"
#include "core/Error.h"
#include "pickers/LibraryContextNode.h"

namespace velto {

class BackendAPIClient;
class CompletionStream;
class LibraryManager;

// The chat session of one prompt window: the captured document, the conversation, the one
// streaming request, and the redline under review. Made with create(): a running stream holds
// its session until the stream ends, even after its window is gone, unless the session is left
// for good (stopRequest()).
//
// Its published state is a set of properties, each announced after it is stored; what a view
// asks of it are invokable methods (apply and refresh are coroutines, called directly).
class ChatViewModel : public QObject, public std::enable_shared_from_this<ChatViewModel> {
  Q_OBJECT
  Q_PROPERTY(QList<velto::ChatMessage> messages READ messages NOTIFY messagesChanged)
  Q_PROPERTY(
      std::optional<QString> currentThinking READ currentThinking NOTIFY currentThinkingChanged)
  Q_PROPERTY(
      std::optional<QString> currentMsgToUser READ currentMsgToUser NOTIFY currentMsgToUserChanged)
  Q_PROPERTY(velto::ChatState currentChatState READ currentChatState NOTIFY currentChatStateChanged)
  Q_PROPERTY(std::optional<velto::RedlineDocument> currentRedlineDocument READ
                 currentRedlineDocument NOTIFY currentRedlineDocumentChanged)
  Q_PROPERTY(qsizetype currentEditIndex READ currentEditIndex WRITE setCurrentEditIndex NOTIFY
                 currentEditIndexChanged)
  Q_PROPERTY(bool isTextEditorFocused READ isTextEditorFocused WRITE setTextEditorFocused NOTIFY
                 isTextEditorFocusedChanged)
  Q_PROPERTY(std::optional<QString> currentError READ currentError NOTIFY currentErrorChanged)
  Q_PROPERTY(bool currentErrorRetryable READ currentErrorRetryable NOTIFY currentErrorChanged)
  Q_PROPERTY(std::optional<QString> captureFailure READ captureFailure NOTIFY captureFailureChanged)
  Q_PROPERTY(QString documentSourceApp READ documentSourceApp NOTIFY documentSourceChanged)
  Q_PROPERTY(QDateTime documentCaptureTime READ documentCaptureTime NOTIFY documentSourceChanged)
  Q_PROPERTY(std::optional<velto::ChatViewModel::RefreshInfo> lastRefreshInfo READ lastRefreshInfo
                 NOTIFY lastRefreshInfoChanged)
  Q_PROPERTY(QString currentUserPrompt READ currentUserPrompt NOTIFY currentUserPromptChanged)
  Q_PROPERTY(QString currentAdditionalInfo READ currentAdditionalInfo WRITE setCurrentAdditionalInfo
                 NOTIFY currentAdditionalInfoChanged)
  Q_PROPERTY(std::optional<velto::AttributedText> initialDocument READ initialDocument NOTIFY
                 currentDocumentChanged)
  Q_PROPERTY(
      velto::AttributedText currentDocument READ currentDocument NOTIFY currentDocumentChanged)
  Q_PROPERTY(QList<velto::DocumentVersion> documentVersions READ documentVersions NOTIFY
                 documentVersionsChanged)
  Q_PROPERTY(qsizetype currentVersionIndex READ currentVersionIndex NOTIFY documentVersionsChanged)

 public:
  using RefreshInfo = DocumentRefresh::Info;
  using UsageTokens = ChatTurn::UsageTokens;
  using Refusal = ResponseAssembler::Refusal;
  static std::shared_ptr<ChatViewModel> create(BackendAPIClient& backend,
                                               LibraryManager& libraryManager, ChatDesktop desktop);

  // How a capture of the source field lands: the first one of a prompt window, or a refresh.
  enum class Landing { show, refresh };
  // The document a capture gives: its text when it has any; an empty document for an empty field
  // (an empty copy, or a caret found in no text); none when the capture failed or read nothing, so
  // that no edit can replace the field's real content with nothing.
  static std::optional<AttributedText> capturedDocument(
      const Result<AccessibilityManager::Capture>& captured);
  // The one place a capture lands: its document (by capturedDocument(); none changes nothing)
  // with the redline first, then the document and the caret; a refresh also publishes its
  // capture time and its badge. True when a document landed. A capture that gives no document
  // while none is held publishes why (captureFailure()); a document that lands clears it.
  bool landCapture(const Result<AccessibilityManager::Capture>& captured, Landing landing);

  // Published state.
  const QList<ChatMessage>& messages() const { return messages_; }
  const std::optional<QString>& currentThinking() const { return currentThinking_; }
  const std::optional<QString>& currentMsgToUser() const { return currentMsgToUser_; }
  ChatState currentChatState() const { return currentChatState_; }
  const std::optional<RedlineDocument>& currentRedlineDocument() const {
    return currentRedlineDocument_;
  }
  qsizetype currentEditIndex() const { return currentEditIndex_; }
  bool isTextEditorFocused() const { return isTextEditorFocused_; }
  const std::optional<QString>& currentError() const { return currentError_; }
  // Whether sending the failed request again could change the answer: not after a refusal for
  // the month's limit or for a document too long, whose error says what to do instead.
  bool currentErrorRetryable() const { return currentRefusal_ == Refusal::none; }
  // The refusal the current error is, if it is one; announced with the error. A refusal of the
  // document (too long) goes with the error once another document is held.
  Refusal currentRefusal() const { return currentRefusal_; }
  // Why the field could not be read, while no document of it is held: the window tells it, and
  // not an empty document.
  std::optional<QString> captureFailure() const {
    if (!captureFailure_) return std::nullopt;
    return captureFailure_->description();
  }
  // The failure is a window Velto does not read (capture/excludedWindowClasses): another try
  // there reads nothing either.
  bool applicationNotRead() const {
    const CaptureError* failure = captureFailure_ ? captureFailure_->as<CaptureError>() : nullptr;
    return failure && failure->kind == CaptureError::Kind::notRead;
  }
  const QString& documentSourceApp() const { return documentSourceApp_; }
  // The field the document came from offered formatting that could not be read (all of it, or
  // what a write-back cannot give back): an apply leaves that formatting out. Announced with the
  // document (currentDocumentChanged).
  bool documentFormattingNotRead() const { return documentFormattingNotRead_; }
  // Reading the field could not put its caret or selection back: the user is told to look before
  // typing there. Announced with the document, or with the capture's failure.
  bool documentCaretNotPutBack() const { return documentCaretNotPutBack_; }
  // Velto's marker may be in the field's document (a paste of it not seen gone).
  bool documentMarkerMayBeLeft() const { return documentMarkerMayBeLeft_; }
  const QDateTime& documentCaptureTime() const { return documentCaptureTime_; }
  // The refresh's badge (DocumentRefresh), announced by lastRefreshInfoChanged().
  const std::optional<RefreshInfo>& lastRefreshInfo() const { return refresh_.badge(); }
  const QString& currentUserPrompt() const { return currentUserPrompt_; }
  const QString& currentAdditionalInfo() const { return currentAdditionalInfo_; }
  // The prompt of the last request, which a retry sends again; none before the first.
  const std::optional<Prompt>& lastPrompt() const { return lastPrompt_; }

  void setCurrentRedlineDocument(std::optional<RedlineDocument> document);
  void setCurrentEditIndex(qsizetype index);
  void setTextEditorFocused(bool focused);
  void setCurrentAdditionalInfo(QString info);
  void setDocumentSource(QString appName, QDateTime captureTime);
  void setInitialDocument(std::optional<AttributedText> document);
  // The screenshot's file is still being written: a request that takes it along waits until the
  // writing has ended, then sends what the file holds (nothing when it could not be written).
  void awaitScreenshotFile(QFuture<void> written) { screenshotWritten_ = std::move(written); }

  // Called with false when a prompt goes out and with true when a response brings edits.
  std::function<void(bool)> onToggleDocumentExpansion;

  // Derived: read them again when the state, the redline or the versions change.
  AttributedText currentDocument() const;
  // Whether a prompt can go out now (a blank one never does).
  Q_INVOKABLE bool canSendMessage() const;
  Q_INVOKABLE bool hasAcceptedEdits() const;
  Q_INVOKABLE bool canApply() const;
  Q_INVOKABLE bool canUndo() const;
  const std::optional<AttributedText>& initialDocument() const { return initialDocument_; }
  const QList<DocumentVersion>& documentVersions() const { return documentVersions_; }
  qsizetype currentVersionIndex() const { return currentVersionIndex_; }
  const std::optional<UsageTokens>& currentUsageTokens() const { return turn_.usage(); }

  // The prompt goes out with the current document; it replaces a review, its edits undecided.
  void sendMessage(const Prompt& prompt);
  // The last request's prompt again, with the document as it now stands.
  Q_INVOKABLE void retryLastMessage();
  // The session is left for good (its window replaced, its user gone): a running request ends
  // at once, its connection closed, and nothing more of it reaches the session.
  void stopRequest();

  // Review decisions: recorded on the redline under review and reported to the backend when
  // the edit carries the server's id (not awaited; a failure is only logged).
  Q_INVOKABLE void acceptEdit(const QUuid& id);
  Q_INVOKABLE void rejectEdit(const QUuid& id);
  Q_INVOKABLE void acceptAllEdits();
  void checkReviewComplete();

  // Apply, undo and refresh. Applying records a new version and writes it into the source
  // application through the write-back (the version records whether that worked); undoing
  // reopens the review of the version before; refreshing runs the refresh (DocumentRefresh::run).
  // The session stays alive until either has ended.
  QCoro::Task<> applyChanges();
  Q_INVOKABLE void undoLastApply();
  QCoro::Task<> refreshDocumentFromSource();

 signals:
  void messagesChanged();
  void currentThinkingChanged(const std::optional<QString>& thinking);
  void currentMsgToUserChanged(const std::optional<QString>& message);
  void currentChatStateChanged(velto::ChatState state);
  // A request ended without a response to review or read (an error, an error event, a stream that
  // broke off, an answer with neither edits nor text): the session is idle again with the error
  // published, and the prompt it was sent with is handed back.
  void requestFailed(const QString& prompt);
  void currentRedlineDocumentChanged();
  void currentEditIndexChanged(qsizetype index);
  void isTextEditorFocusedChanged(bool focused);
  void currentErrorChanged(const std::optional<QString>& error);
  void captureFailureChanged();
  void documentSourceChanged();
  void lastRefreshInfoChanged();
  void currentUserPromptChanged(const QString& prompt);
  void currentAdditionalInfoChanged(const QString& info);
  // The document a prompt goes out with: captured, refreshed, applied or undone.
  void currentDocumentChanged();
  // A version was applied or undone, or its write-back ended.
  void documentVersionsChanged();

 private:
  ChatViewModel(BackendAPIClient& backend, LibraryManager& libraryManager, ChatDesktop desktop);

  void startStream(const Prompt& prompt, AttributedText document);
  QCoro::Task<> runStreamRequest(quint64 generation, Prompt prompt,
                                 DocumentTextProcessor::AnnotatedDocument document);
  ChatTurn::Handlers streamHandlers();
  void applyStep(const ResponseAssembler::Step& step);
  void finishResponse();
  void failRequest(const QString& error, Refusal refusal = Refusal::none);
  // The one place a review decision is recorded (see acceptEdit()).
  void recordDecision(const QList<qsizetype>& editIndices, bool accepted);

  void setState(ChatState state);
  void setError(std::optional<QString> error, Refusal refusal = Refusal::none);
  // The document changed: a refusal of the document the request went out with no longer holds.
  void dropStaleRefusal();
  void setThinking(std::optional<QString> thinking);
  void setMessageToUser(std::optional<QString> message);
  // A streamed delta onto the thinking or the message, announced as a change of it.
  void appendText(std::optional<QString>& text, const QString& delta,
                  void (ChatViewModel::*changed)(const std::optional<QString>&));
  void setCurrentUserPrompt(QString prompt);
  void setCurrentVersionIndex(qsizetype index);
  void setEditDecision(const QUuid& id, bool accepted);

  LibraryManager& libraryManager_;
  DocumentWriteBack writeBack_;
  DocumentRefresh refresh_;

  QList<ChatMessage> messages_;
  std::optional<QString> currentThinking_;
  std::optional<QString> currentMsgToUser_;
  ChatState currentChatState_ = ChatState::idle;
  std::optional<RedlineDocument> currentRedlineDocument_;
  qsizetype currentEditIndex_ = 0;
  bool isTextEditorFocused_ = false;
  std::optional<QString> currentError_;
  Refusal currentRefusal_ = Refusal::none;
  std::optional<Error> captureFailure_;
  QString documentSourceApp_;
  bool documentFormattingNotRead_ = false;
  bool documentCaretNotPutBack_ = false;
  bool documentMarkerMayBeLeft_ = false;
  QDateTime documentCaptureTime_ = QDateTime::currentDateTime();
  QString currentUserPrompt_;
  QString currentAdditionalInfo_;

  QList<DocumentVersion> documentVersions_;
  qsizetype currentVersionIndex_ = -1;
  std::optional<AttributedText> initialDocument_;
  // Where the caret was in the field the document came from (UTF-16 offset), when known: an
  // apply puts it back there, moved by the accepted edits in front of it.
  std::optional<qsizetype> documentCaret_;
  // The running request: a new prompt may replace a review, with the voices and the library.
  ChatTurn turn_;
  std::optional<QString> currentChatSessionId_;
  std::optional<Prompt> lastPrompt_;
  QFuture<void> screenshotWritten_;  // finished when no file is being written
};

}  // namespace velto
