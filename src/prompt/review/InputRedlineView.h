#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QTextEdit;
class QTextDocument;
class QVariantAnimation;

namespace velto {

class AttributedText;
class ChatViewModel;
namespace formats {
class TextDocumentWriter;
}
class Scheduler;

// The prompt window's preview of the captured document: the redline while a response's edits are
// under review (the current edit highlighted and scrolled into view in the transcript around
// it), the document in the text colour otherwise. A click into an edit's text asks for that edit
// to become the current one of the review (editClicked); every step of the review pulses the
// highlight.
//
// The text is a read-only, selectable text view without scroll bars, as tall as its text: the
// enclosing transcript scrolls.
class InputRedlineView : public QWidget {
  Q_OBJECT

 public:
  InputRedlineView(std::shared_ptr<ChatViewModel> session, Scheduler& scheduler,
                   QWidget* parent = nullptr);
  ~InputRedlineView() override;

  // The prompt view's document-expanded flag: the content shows only while it is set.
  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);

  // Strength of the current edit's highlight: 1, dimmed to 0.3 for 0.1 s on every review step.
  qreal highlightOpacity() const { return highlightOpacity_; }
  // The height the text view takes: its text's and 20 more, once measured.
  int documentHeight() const { return documentHeight_; }
  QTextEdit* textView() const { return text_; }

  // A step of the review: the highlight dims and comes back (only while the content shows).
  void pulse();

  static constexpr qreal kDimmedOpacity = 0.3;
  // Characters of the preview's text written (and laid out) in one turn: a few screenfuls.
  static constexpr qsizetype kPieceLength = 4000;
  // The most characters one block of the preview holds: a longer paragraph goes on in further
  // blocks (its text unchanged, its lines broken there once more), since a block is laid out
  // whole and one of millions of characters would hold the event loop for minutes.
  static constexpr qsizetype kLongestBlock = 5000;
  // The most characters a redline may hold and still be drawn on the GUI thread: drawing copies
  // each of them, and one of millions took the turn past what a window manager waits for an
  // answer. A longer one is drawn on a worker thread; the text shown so far stays until then.
  static constexpr qsizetype kLongestDrawnInTurn = 100'000;

 signals:
  // A click landed on the text of the edit at this index of the redline under review.
  void editClicked(qsizetype index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool hasEdits() const;
  void rebuild();
  void showText(AttributedText shown);
  // The text shown in the first frame: up to a piece past the current edit.
  qsizetype firstPieceEnd(const AttributedText& shown) const;
  void writeRest(std::shared_ptr<formats::TextDocumentWriter> writer,
                 QPointer<QTextDocument> document);
  // The document folds open and shut when expanded or collapsed; other changes are shown at
  // once.
  void updateVisibility(bool animated = false);
  void highlight(bool scroll);
  void scrollIntoView(int position);
  void measure();
  void setHighlightOpacity(qreal opacity, int durationMs, bool easeOut);
  void click(QPoint viewportPoint);
  void activatePromptWindowWhileReviewing();
  // The document position of the character under a point of the text view, if any.
  std::optional<int> characterAt(QPoint viewportPoint) const;

  std::shared_ptr<ChatViewModel> session_;
  Scheduler& scheduler_;
  bool expanded_ = true;
  qreal highlightOpacity_ = 1.0;
  qreal drawnOpacity_ = 1.0;  // follows highlightOpacity_ through the animation
  int documentHeight_ = 100;
  QWidget* content_ = nullptr;
  QTextEdit* text_ = nullptr;
  QWidget* editStrip_ = nullptr;  // the divider and strip below a redline
  QVariantAnimation* fade_ = nullptr;
  std::optional<QPoint> pressedAt_;
  // Counts the rebuilds: a redline drawn on a worker thread is shown only if no later rebuild
  // came before it.
  quint64 rebuilds_ = 0;
};

}  // namespace velto
