#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace velto {

class BackendAPIClient;
class StreamingDebugViewModel;
class TokenProvider;

// The streaming inspector's content: the prompt and context editors with the request buttons
// and the authentication status, then the outputs of the request (thinking, message, edits,
// token usage, error) and the event log, each shown only while it has something. Every text and
// flag it shows is the state of its own model, made with the view; the authentication check
// runs once, when the view is first shown.
class StreamingDebugView : public QWidget {
  Q_OBJECT

 public:
  static constexpr QSize kContentSize{800, 900};

  StreamingDebugView(TokenProvider& account, BackendAPIClient& backend, QWidget* parent = nullptr);

  StreamingDebugViewModel& model() const { return *model_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildHeader();
  QWidget* buildInput();
  QWidget* buildOutput();
  void bindModel();
  void applyColours();
  void showStreaming();
  void showEdits();
  void showUsage();
  void showAuth();
  void showLog(const QStringList& log);

  StreamingDebugViewModel* model_;
  bool authChecked_ = false;

  QWidget* statusDot_ = nullptr;
  QLabel* statusText_ = nullptr;
  QLabel* title_ = nullptr;
  QPlainTextEdit* promptEditor_ = nullptr;
  QPlainTextEdit* contextEditor_ = nullptr;
  QPushButton* sendButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QPushButton* simulateButton_ = nullptr;
  QPushButton* chatTestButton_ = nullptr;
  QLabel* authIcon_ = nullptr;
  QLabel* authText_ = nullptr;

  QWidget* thinkingSection_ = nullptr;
  QLabel* thinkingTitle_ = nullptr;
  QLabel* thinkingText_ = nullptr;
  QWidget* messageSection_ = nullptr;
  QLabel* messageText_ = nullptr;
  QWidget* editsSection_ = nullptr;
  QLabel* editsTitle_ = nullptr;
  QVBoxLayout* editRows_ = nullptr;
  QWidget* usageSection_ = nullptr;
  QLabel* inputTokens_ = nullptr;
  QLabel* outputTokens_ = nullptr;
  QLabel* inputIcon_ = nullptr;
  QLabel* outputIcon_ = nullptr;
  QWidget* errorSection_ = nullptr;
  QLabel* errorTitle_ = nullptr;
  QLabel* errorText_ = nullptr;
  QWidget* logSection_ = nullptr;
  QPlainTextEdit* logBox_ = nullptr;
  qsizetype logLinesShown_ = 0;
};

}  // namespace velto
