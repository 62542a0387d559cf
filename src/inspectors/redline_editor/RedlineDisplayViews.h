#pragma once

#include <QLabel>
#include <QWidget>
#include <functional>
#include <optional>

#include "chat_model/RedlineDocument.h"
#include "core/AttributedText.h"

class QCheckBox;
class QPushButton;

namespace velto {

class AttributedTextView;
class Clipboard;
class CopiedNote;
class FilledBox;
class RedlineViewModel;
class Scheduler;

// "Copy" with its symbol and, after it, the "Copied!" that each copy flashes. A press puts the
// text `text()` gives at that moment on the clipboard (plain text, RTF and HTML).
class CopyControl : public QWidget {
  Q_OBJECT

 public:
  CopyControl(Clipboard& clipboard, Scheduler& scheduler, std::function<AttributedText()> text,
              QWidget* parent = nullptr);

  QPushButton& button() const { return *button_; }
  CopiedNote& note() const { return *note_; }

 private:
  QPushButton* button_;
  CopiedNote* note_;
};

// The redline editor's header: "Redline Edits Demo", Undo (the decision toggled last; disabled
// while there is none), the "Show Original" and "Show Final" toggles and "Create Edit", which
// opens the creator.
class RedlineHeaderView : public QWidget {
  Q_OBJECT

 public:
  explicit RedlineHeaderView(RedlineViewModel& model, QWidget* parent = nullptr);

 private:
  void showState();

  RedlineViewModel& model_;
  QPushButton* undo_;
  QCheckBox* showOriginal_;
  QCheckBox* showFinal_;
};

// A titled text of the document with its Copy: without a document only the title shows.
class RedlineTextPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaximumTextHeight = 200;

  void setDocument(std::optional<RedlineDocument> document);
  const std::optional<RedlineDocument>& document() const { return document_; }
  // What the panel shows and copies for its document.
  AttributedText text() const;

  CopyControl& copyControl() const { return *copy_; }
  AttributedTextView& textView() const { return *view_; }

 protected:
  RedlineTextPanel(const QString& title, std::function<AttributedText(const RedlineDocument&)> text,
                   Clipboard& clipboard, Scheduler& scheduler, QWidget* parent);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // As tall as the text at the view's width, up to kMaximumTextHeight.
  void fitText();

  std::function<AttributedText(const RedlineDocument&)> textOf_;
  std::optional<RedlineDocument> document_;
  CopyControl* copy_;
  FilledBox* box_;
  AttributedTextView* view_;
};

// "Original Text:": the document as it was given.
class OriginalTextView : public RedlineTextPanel {
  Q_OBJECT

 public:
  OriginalTextView(Clipboard& clipboard, Scheduler& scheduler, QWidget* parent = nullptr);
};

// "Final Text (After Accepting Edits):": the text with the accepted edits applied, made anew for
// every showing and every copy.
class FinalTextView : public RedlineTextPanel {
  Q_OBJECT

 public:
  FinalTextView(Clipboard& clipboard, Scheduler& scheduler, QWidget* parent = nullptr);
};

// "No redline document available", where the redline would be.
class EmptyRedlineView : public QWidget {
  Q_OBJECT

 public:
  explicit EmptyRedlineView(QWidget* parent = nullptr);
};

// The redline panel: "Redline View:" with its legend, then, while the model has a document, Copy
// and the counts ("2 accepted, 1 rejected, 1 pending"); below, the redline of the document it is
// given, or EmptyRedlineView without one.
class RedlineContentView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMinimumTextHeight = 200;

  RedlineContentView(RedlineViewModel& model, Clipboard& clipboard, Scheduler& scheduler,
                     QWidget* parent = nullptr);

  void setDocument(std::optional<RedlineDocument> document);

  CopyControl& copyControl() const { return *copy_; }
  QLabel& counts() const { return *counts_; }
  AttributedTextView& textView() const { return *view_; }

 private:
  void showHeader();

  RedlineViewModel& model_;
  std::optional<RedlineDocument> document_;
  CopyControl* copy_;
  QLabel* counts_;
  FilledBox* box_;
  AttributedTextView* view_;
  EmptyRedlineView* empty_;
};

}  // namespace velto
