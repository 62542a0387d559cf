#pragma once

#include <QList>
#include <QSet>
#include <QSize>
#include <QString>
#include <QWidget>
#include <optional>

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QShortcut;
class QSplitter;
class QStackedWidget;
class QVBoxLayout;

namespace velto {

class AuthenticationManager;
class Clipboard;
class CopiedNote;
class DocumentDebugViewModel;
class DocumentRowView;
class HeadingTreeView;
class LibraryManager;
class Scheduler;

// The document inspector's content: the list of documents on the left (a spinner while a load
// runs, "No documents found", or one row per document), and on the right the selected
// document's name and id with its heading outline, or the whole document as Markdown-style text
// with "Copy All" (Ctrl+Shift+C while that text shows). The view makes its own model, whose
// first load starts with it; the window's toolbar carries refreshAction().
class DocumentDebugView : public QWidget {
  Q_OBJECT

 public:
  static constexpr QSize kMinimumSize{800, 600};
  static constexpr int kListMinimumWidth = 200;
  static constexpr int kListInitialWidth = 300;
  static constexpr int kContentMinimumWidth = 400;

  DocumentDebugView(LibraryManager& library, AuthenticationManager& account, Clipboard& clipboard,
                    Scheduler& scheduler, QWidget* parent = nullptr);

  DocumentDebugViewModel& model() const { return *model_; }
  // "Refresh documents": a new load, also while one runs.
  QAction* refreshAction() const { return refreshAction_; }

  bool showsFullDocument() const { return showFullDocument_; }
  // Flips between the heading outline and the whole document, as the header's button does.
  void toggleFullDocument();
  // Copies the whole document's text (as the model gives it) and flashes "Copied!".
  void copyAll();

  QList<DocumentRowView*> rows() const;
  // The top-level heading views of the outline shown now.
  const QList<HeadingTreeView*>& headingViews() const { return headingViews_; }

 private:
  QWidget* buildListPane();
  QWidget* buildContentPane();
  QWidget* buildFullView();
  void bindModel();
  void showListState();
  void showRows();
  void showSelection();
  void showContent();
  void showToggle();
  void rebuildHeadings();

  DocumentDebugViewModel* model_;
  Clipboard& clipboard_;
  Scheduler& scheduler_;
  bool showFullDocument_ = false;
  // The headings whose text is open, kept across rebuilds of the same document's outline.
  QSet<QString> openContent_;
  std::optional<QString> openContentOf_;

  QAction* refreshAction_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QStackedWidget* listStack_ = nullptr;
  QWidget* spinnerPage_ = nullptr;
  QWidget* emptyPage_ = nullptr;
  QScrollArea* rowsPage_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;

  QStackedWidget* contentStack_ = nullptr;
  QWidget* noSelectionPage_ = nullptr;
  QWidget* documentPage_ = nullptr;
  QLabel* nameLabel_ = nullptr;
  QLabel* idLabel_ = nullptr;
  QPushButton* toggleButton_ = nullptr;
  QStackedWidget* bodyStack_ = nullptr;
  QWidget* fullView_ = nullptr;
  QPlainTextEdit* fullText_ = nullptr;
  QPushButton* copyButton_ = nullptr;
  CopiedNote* copiedNote_ = nullptr;
  QShortcut* copyShortcut_ = nullptr;
  QWidget* noHeadingsPage_ = nullptr;
  QScrollArea* headingsPage_ = nullptr;
  QVBoxLayout* headingsLayout_ = nullptr;
  QList<HeadingTreeView*> headingViews_;
};

}  // namespace velto
