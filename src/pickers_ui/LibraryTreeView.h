#pragma once

#include <QList>
#include <QWidget>
#include <functional>

#include "core/Scheduler.h"
#include "pickers/LibraryContextNode.h"
#include "pickers_ui/TreeView.h"

namespace velto {

// The prompt window's library selection as the library picker sees it.
struct LibrarySelectionBinding {
  std::function<LibrarySelection()> get;
  std::function<void(const LibrarySelection&)> set;
};

// The library picker: a TreeView of the library's folders, documents and headings that starts
// from the prompt window's library selection and writes every change back into it. Its
// folders' check boxes count the documents the library lists now (`documents`); when that list
// changes, the owner calls model().refresh().
class LibraryTreeView : public QWidget {
  Q_OBJECT

 public:
  LibraryTreeView(QList<LibraryContextNode> nodes, LibrarySelectionBinding librarySelection,
                  std::function<QList<Document>()> documents, FocusFieldBinding focusedField,
                  Scheduler& scheduler = QtScheduler::shared(), QWidget* parent = nullptr);

  TreeView* treeView() const { return treeView_; }
  LibraryTreePicker& model() const { return *model_; }

  static constexpr QSize kMinimumSize{400, 200};
  static constexpr QSize kMaximumSize{600, 300};

 signals:
  void isPresentedChanged(bool isPresented);

 private:
  LibraryTreePicker* model_;
  TreeView* treeView_;
};

}  // namespace velto
