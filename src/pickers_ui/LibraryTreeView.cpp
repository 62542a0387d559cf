#include "pickers_ui/LibraryTreeView.h"

#include <QVBoxLayout>

#include "core/Log.h"
#include "pickers_ui/LogLines.h"

namespace velto {

using namespace Qt::StringLiterals;

LibraryTreeView::LibraryTreeView(QList<LibraryContextNode> nodes,
                                 LibrarySelectionBinding librarySelection,
                                 std::function<QList<Document>()> documents,
                                 FocusFieldBinding focusedField, Scheduler& scheduler,
                                 QWidget* parent)
    : QWidget(parent) {
  const LibrarySelection start = librarySelection.get ? librarySelection.get() : LibrarySelection{};
  auto changed = [binding = std::move(librarySelection)](const LibrarySelection& selection) {
    const LibrarySelection current = binding.get ? binding.get() : LibrarySelection{};
    Log::write(
        pickers_ui_log::selectionUpdating(current.selections.size(), selection.selections.size()));
    if (binding.set) binding.set(selection);
  };
  model_ = new LibraryTreePicker(std::move(nodes),
                                 TreePickerSetup{
                                     .librarySelection = start,
                                     .onLibrarySelectionChanged = std::move(changed),
                                     .documents = std::move(documents),
                                 },
                                 scheduler);
  treeView_ = new TreeView(model_, std::move(focusedField), this);
  treeView_->setEmptyMessage(
      tr("Your library is empty. To add a document, choose Open Velto Workspace in Velto's tray "
         "menu, then Library and New document."));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(treeView_);
  setMinimumSize(kMinimumSize);
  setMaximumSize(kMaximumSize);
  setFocusProxy(treeView_);
  connect(treeView_, &TreeView::isPresentedChanged, this, &LibraryTreeView::isPresentedChanged);
}

}  // namespace velto
