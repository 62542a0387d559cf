#pragma once

#include <QCoroTask>
#include <QList>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "core/AttributedText.h"
#include "inspectors/attributed_string/AttributeInfo.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace velto {

class AttributedStringDebugViewModel;
class AttributesListView;
class BackendAPIClient;
class Clipboard;
class FocusProbe;
class FormattedTextView;
class LLMRedlineView;
class PlainTextView;
class RTFSourceView;
class ScreenshotManager;
class TargetWindow;

// What the attributed-string inspector's view works with besides its text.
struct AttributedStringInspectorServices {
  BackendAPIClient& backend;       // the LLM Redline tab's requests
  ScreenshotManager& screenshots;  // and its screenshot
  Clipboard& clipboard;            // Copy with Formatting
  TargetWindow& target;            // Capture Text: the window stored when the inspector opened
  FocusProbe& focus;               // to come forward again after a capture
};

// The attributed-string inspector's content: a captured text with its caret in five tabs
// (formatted, plain characters, attribute rows, RTF source, LLM Redline), the Capture Text
// button (and Ctrl+Shift+I anywhere in its window), the copy button while a text is held, and
// the statistics line. The view owns the redline chat model, so a capture or a change of tab
// leaves the chat in place; the model receives the text at creation and whenever a capture
// brings an unequal one (its running turn cancelled first).
class AttributedStringDebugView : public QWidget {
  Q_OBJECT

 public:
  static constexpr QSize kContentSize{900, 700};
  enum Tab { formattedTab, plainTab, attributesTab, rtfTab, llmRedlineTab };
  // "Failed to capture text"
  static const QString& failedCaptureText();

  AttributedStringDebugView(std::optional<AttributedText> text, std::optional<qsizetype> caret,
                            AttributedStringInspectorServices services, QWidget* parent = nullptr);
  ~AttributedStringDebugView() override;

  const std::optional<AttributedText>& attributedString() const { return attributedString_; }
  std::optional<qsizetype> cursorPosition() const { return cursorPosition_; }
  const QString& plainText() const { return plainText_; }
  const QList<AttributeInfo>& attributes() const { return attributes_; }
  int selectedTab() const;
  void setSelectedTab(int tab);
  AttributedStringDebugViewModel& viewModel() const { return *viewModel_; }

  // Capture Text: brings the stored window to the front and reads its field; a missing stored
  // window or a refocus that fails counts as a failed capture. Then this window comes forward
  // again. A press while a capture runs does nothing.
  QCoro::Task<> captureText();
  bool isCapturing() const { return capturing_; }

  // The statistics line's texts, left to right.
  QStringList statistics() const;

 signals:
  void captureFinished();

 private:
  QWidget* buildHeader();
  QWidget* buildTabBar();
  QWidget* buildContent();
  QWidget* buildStatistics();
  void take(const std::optional<AttributedText>& text, std::optional<qsizetype> caret);
  void handOver();
  void showCapture();
  void showTab(int tab);
  void bringForward();

  AttributedStringInspectorServices services_;
  AttributedStringDebugViewModel* viewModel_;
  std::optional<AttributedText> attributedString_;
  std::optional<qsizetype> cursorPosition_;
  QString plainText_;
  QList<AttributeInfo> attributes_;
  bool capturing_ = false;

  QPushButton* captureButton_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QToolButton* copyButton_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  FormattedTextView* formattedView_ = nullptr;
  PlainTextView* plainView_ = nullptr;
  AttributesListView* attributesView_ = nullptr;
  RTFSourceView* rtfView_ = nullptr;
  LLMRedlineView* redlineView_ = nullptr;
  QWidget* counts_ = nullptr;
  QLabel* characters_ = nullptr;
  QLabel* attributeCount_ = nullptr;
  QWidget* cursorDivider_ = nullptr;
  QLabel* cursor_ = nullptr;
  QLabel* noContent_ = nullptr;
};

}  // namespace velto
