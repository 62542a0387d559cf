#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/Error.h"
#include "service/StreamEvent.h"

namespace velto {

class BackendAPIClient;
class CompletionStream;
class TokenProvider;

// The streaming inspector's state: a hand-made prompt and context sent straight to the
// completion stream, what comes back (thinking, message, edits, token usage, the last error)
// and a running log with one line per event. Nothing of the chat session takes part.
//
// One request at a time: a new request or a cancel stops the one before and drops everything
// it would still deliver, its failure included.
class StreamingDebugViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString userPrompt READ userPrompt WRITE setUserPrompt NOTIFY userPromptChanged)
  Q_PROPERTY(QString userContext READ userContext WRITE setUserContext NOTIFY userContextChanged)
  Q_PROPERTY(bool isStreaming READ isStreaming NOTIFY isStreamingChanged)
  Q_PROPERTY(QString thinkingContent READ thinkingContent NOTIFY thinkingContentChanged)
  Q_PROPERTY(QString messageContent READ messageContent NOTIFY messageContentChanged)
  Q_PROPERTY(
      QList<velto::StreamingEdit> receivedEdits READ receivedEdits NOTIFY receivedEditsChanged)
  Q_PROPERTY(std::optional<velto::StreamingDebugViewModel::UsageTokens> usageTokens READ usageTokens
                 NOTIFY usageTokensChanged)
  Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged)
  Q_PROPERTY(QStringList eventLog READ eventLog NOTIFY eventLogChanged)
  Q_PROPERTY(bool hasAuthToken READ hasAuthToken NOTIFY hasAuthTokenChanged)

 public:
  struct UsageTokens {
    qint64 input = 0;
    qint64 output = 0;
    bool operator==(const UsageTokens&) const = default;
  };

  static const QString kSamplePrompt;
  static const QString kSampleContext;

  StreamingDebugViewModel(TokenProvider& account, BackendAPIClient& backend,
                          QObject* parent = nullptr);
  ~StreamingDebugViewModel() override;

  const QString& userPrompt() const { return userPrompt_; }
  const QString& userContext() const { return userContext_; }
  bool isStreaming() const { return isStreaming_; }
  const QString& thinkingContent() const { return thinkingContent_; }
  const QString& messageContent() const { return messageContent_; }
  const QList<StreamingEdit>& receivedEdits() const { return receivedEdits_; }
  const std::optional<UsageTokens>& usageTokens() const { return usageTokens_; }
  const std::optional<QString>& errorMessage() const { return errorMessage_; }
  const QStringList& eventLog() const { return eventLog_; }
  bool hasAuthToken() const { return hasAuthToken_; }

  void setUserPrompt(QString prompt);
  void setUserContext(QString context);

  // Asks the account for a token and records whether it gave one; a failure also goes into
  // errorMessage as "Authentication required: " and its text.
  QCoro::Task<> checkAuthentication();
  // Clears the outputs and the log, stops the request before, and sends userPrompt and
  // userContext as a new one; its events arrive on later turns of the event loop.
  Q_INVOKABLE void startStream();
  // Stops the request (if any) and logs the cancellation; the backend's request runs on.
  Q_INVOKABLE void cancelStream();
  Q_INVOKABLE void simulateError();
  Q_INVOKABLE void printChatViewModelErrorTest();
  // Stops listening to the request without a trace in the state: for a model that is going.
  void stopStream();
  // The stream of the current (or last) request, stopped or not; null before the first.
  const std::shared_ptr<CompletionStream>& currentStream() const { return stream_; }

 signals:
  void userPromptChanged(const QString& prompt);
  void userContextChanged(const QString& context);
  void isStreamingChanged(bool streaming);
  void thinkingContentChanged(const QString& thinking);
  void messageContentChanged(const QString& message);
  void receivedEditsChanged(const QList<velto::StreamingEdit>& edits);
  void usageTokensChanged(const std::optional<velto::StreamingDebugViewModel::UsageTokens>& usage);
  void errorMessageChanged(const std::optional<QString>& error);
  void eventLogChanged(const QStringList& log);
  void hasAuthTokenChanged(bool hasToken);

 private:
  void handle(const StreamEvent& event);
  void handleEnd(const std::optional<Error>& error);
  void appendLog(const QString& line);
  void setStreaming(bool streaming);
  void setError(std::optional<QString> error);

  TokenProvider& account_;
  BackendAPIClient& backend_;
  std::shared_ptr<CompletionStream> stream_;

  QString userPrompt_;
  QString userContext_;
  bool isStreaming_ = false;
  QString thinkingContent_;
  QString messageContent_;
  QList<StreamingEdit> receivedEdits_;
  std::optional<UsageTokens> usageTokens_;
  std::optional<QString> errorMessage_;
  QStringList eventLog_;
  bool hasAuthToken_ = false;
};

}  // namespace velto
