#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

class QHBoxLayout;
class QPlainTextEdit;
class QPropertyAnimation;
class QTextCursor;

namespace velto {

class Scheduler;
namespace ui {
class Spinner;
class SymbolLabel;
}  // namespace ui

// The model's thinking text under a "Thinking" header that folds it in and out. The body is a
// list of lines in a small monospaced box, at most 100 px high; while the text streams, each
// change brings its seventh line from the end to the top of the box 0.05 s later.
//
// The text grows by appending: a change that extends the text shown adds only the new part, so
// a long stream costs each event no more than its own characters. A line longer than
// kLongestShownLine shows that much and then its length ("… (12,345 characters)"): its block is
// laid out again on each change, and one of a million characters would hold the window.
class ThinkingTokensInnerView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxBodyHeight = 100;
  static constexpr int kFollowDelayMs = 50;
  static constexpr int kFollowDurationMs = 200;

  explicit ThinkingTokensInnerView(Scheduler& scheduler, QWidget* parent = nullptr);

  void setThinking(const std::optional<QString>& thinking);
  const QString& thinking() const { return thinking_; }

  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);
  // Keeps the body open for good: a tap on the header then changes nothing.
  void fixExpanded();
  bool isStreaming() const { return streaming_; }
  void setStreaming(bool streaming);

  // Whether the lines are on screen: expanded with a text that is not empty.
  bool isBodyShown() const;
  // The line list (built the first time the body shows).
  QPlainTextEdit* lineList() const { return lines_; }
  qsizetype lineCount() const;

  // A tap on the header, as the user does it.
  void tapHeader();

 signals:
  void expandedChanged(bool expanded);
  // A scroll that brings the line to the top of the box has started.
  void followStarted(qsizetype line);

 private:
  void ensureBody();
  void showText();
  void appendLines(QStringView text);
  void addToLastLine(QTextCursor& cursor, QStringView piece);
  // The body folds open and shut when the header is tapped; other changes are shown at once.
  void updateBody(bool animated = false);
  void updateBodyHeight();
  void follow(qsizetype line);

  Scheduler& scheduler_;
  QString thinking_;
  QString shown_;                 // the text in the line list
  qsizetype lastLineLength_ = 0;  // of the last line of shown_
  int noteStart_ = -1;            // where the last line's length note starts, once it is cut
  bool expanded_ = false;
  bool fixed_ = false;
  bool streaming_ = false;

  QHBoxLayout* header_ = nullptr;
  ui::SymbolLabel* chevron_ = nullptr;
  QPointer<ui::Spinner> indicator_;
  QWidget* body_ = nullptr;
  QPlainTextEdit* lines_ = nullptr;
  QPropertyAnimation* scroll_ = nullptr;
};

}  // namespace velto
