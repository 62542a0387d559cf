#include "pickers/TreePickerModel.h"

#include <QStringList>
#include <algorithm>
#include <set>

#include "core/Log.h"
#include "core/Scheduler.h"

namespace velto {

using namespace Qt::StringLiterals;

QString rawValue(SelectionState state) {
  switch (state) {
    case SelectionState::none:
      return u"none"_s;
    case SelectionState::partial:
      return u"partial"_s;
    case SelectionState::full:
      return u"full"_s;
  }
  return {};
}

namespace {

using DocumentSelection = LibrarySelection::DocumentSelection;
using Kind = LibraryContextNodeType::Kind;

// The library's rules. Folders and headings never have entries of their own: a folder stands
// for the documents the library lists under it, a heading for its id in its document's entry.

bool isHeading(const LibraryContextNode& node) {
  return node.type.kind == Kind::heading;
}

// The ids of the heading nodes among the nodes and, below each, among its children; a node that
// is not a heading is skipped with everything below it.
void collectHeadingIds(const QList<LibraryContextNode>& nodes, std::set<QString>& into) {
  for (const LibraryContextNode& node : nodes) {
    if (!isHeading(node)) continue;
    into.insert(node.id);
    if (node.children) collectHeadingIds(*node.children, into);
  }
}

std::set<QString> headingIdsUnder(const LibraryContextNode& node) {
  std::set<QString> ids;
  if (node.children) collectHeadingIds(*node.children, ids);
  return ids;
}

// "library:folder:F" gives "F": the third of the id's non-empty pieces.
std::optional<QString> folderId(const QString& nodeId) {
  const QStringList pieces = nodeId.split(u':', Qt::SkipEmptyParts);
  if (pieces.size() < 3) return std::nullopt;
  return pieces.at(2);
}

QList<Document> folderDocuments(const LibraryContextNode& folder,
                                const QList<Document>& documents) {
  const std::optional<QString> id = folderId(folder.id);
  QList<Document> inFolder;
  for (const Document& document : documents) {
    if (document.folderId == id) inFolder.append(document);
  }
  return inFolder;
}

// The first document node of that document, depth first in pre-order.
const LibraryContextNode* findDocumentNode(const QList<LibraryContextNode>& nodes,
                                           const QString& documentId) {
  for (const LibraryContextNode& node : nodes) {
    if (node.type.kind == Kind::document && node.documentId == documentId) return &node;
    if (node.children) {
      if (const LibraryContextNode* found = findDocumentNode(*node.children, documentId))
        return found;
    }
  }
  return nullptr;
}

const DocumentSelection* entryOf(const LibrarySelection& selection,
                                 const std::optional<QString>& documentId) {
  if (!documentId) return nullptr;
  const auto found = selection.selections.find(*documentId);
  return found == selection.selections.end() ? nullptr : &found->second;
}

bool isHeadingSelected(const DocumentSelection* entry, const QString& headingId) {
  if (!entry) return false;
  return entry->kind == DocumentSelection::Kind::full || entry->headings.contains(headingId);
}

SelectionState folderSelectionState(const QList<Document>& documents,
                                    const LibrarySelection& selection) {
  const auto chosen = std::ranges::count_if(documents, [&selection](const Document& document) {
    return selection.selections.contains(document.id);
  });
  if (chosen == 0) return SelectionState::none;
  return chosen == documents.size() ? SelectionState::full : SelectionState::partial;
}

// A partial entry that holds every heading under the document's node reads full.
SelectionState documentSelectionState(const LibraryContextNode& node,
                                      const LibrarySelection& selection) {
  const DocumentSelection* entry = entryOf(selection, node.documentId);
  if (!entry) return SelectionState::none;
  if (entry->kind == DocumentSelection::Kind::full) return SelectionState::full;
  return entry->headings == headingIdsUnder(node) ? SelectionState::full : SelectionState::partial;
}

// The direction of a heading's toggle weighs its whole subtree.
SelectionState headingToggleState(const LibraryContextNode& node,
                                  const LibrarySelection& selection) {
  if (!node.documentId) return SelectionState::none;
  const DocumentSelection* entry = entryOf(selection, node.documentId);
  const bool own = isHeadingSelected(entry, node.id);
  if (!node.children || node.children->isEmpty())
    return own ? SelectionState::full : SelectionState::none;
  const std::set<QString> below = headingIdsUnder(node);
  const auto chosen = std::ranges::count_if(
      below, [entry](const QString& id) { return isHeadingSelected(entry, id); });
  if (own) return chosen == std::ssize(below) ? SelectionState::full : SelectionState::partial;
  return chosen == 0 ? SelectionState::none : SelectionState::partial;
}

// A heading's check box looks at the heading and its direct children only.
SelectionState headingCheckboxState(const LibraryContextNode& node,
                                    const LibrarySelection& selection) {
  const DocumentSelection* entry = entryOf(selection, node.documentId);
  if (!isHeadingSelected(entry, node.id)) return SelectionState::none;
  if (!node.children) return SelectionState::full;
  for (const LibraryContextNode& child : *node.children) {
    if (!isHeading(child) || !isHeadingSelected(entry, child.id)) return SelectionState::partial;
  }
  return SelectionState::full;
}

SelectionState libraryCheckboxState(const LibraryContextNode& node,
                                    const LibrarySelection& selection,
                                    const QList<Document>& documents) {
  switch (node.type.kind) {
    case Kind::folder:
      return folderSelectionState(folderDocuments(node, documents), selection);
    case Kind::document:
      return documentSelectionState(node, selection);
    case Kind::heading:
      return headingCheckboxState(node, selection);
  }
  return SelectionState::none;
}

bool isLibraryNodeChosen(const LibraryContextNode& node, const LibrarySelection& selection,
                         const QList<Document>& documents) {
  switch (node.type.kind) {
    case Kind::folder:
      return std::ranges::any_of(folderDocuments(node, documents),
                                 [&selection](const Document& document) {
                                   return selection.selections.contains(document.id);
                                 });
    case Kind::document:
      return entryOf(selection, node.documentId) != nullptr;
    case Kind::heading:
      return isHeadingSelected(entryOf(selection, node.documentId), node.id);
  }
  return false;
}

void toggleFolder(const LibraryContextNode& node, LibrarySelection& selection,
                  const QList<Document>& documents) {
  const QList<Document> inFolder = folderDocuments(node, documents);
  const bool deselect = folderSelectionState(inFolder, selection) == SelectionState::full;
  for (const Document& document : inFolder) {
    if (deselect) {
      selection.removeDocument(document.id);
    } else {
      selection.selections[document.id] = DocumentSelection::full();
    }
  }
}

void toggleDocument(const LibraryContextNode& node, LibrarySelection& selection) {
  if (!node.documentId) return;
  const QString& documentId = *node.documentId;
  const SelectionState state = documentSelectionState(node, selection);
  Log::write(u"🔵 TreePickerModel: Document "_s + node.name + u" selection state: "_s +
             rawValue(state));
  if (state == SelectionState::full) {
    selection.removeDocument(documentId);
    Log::write(u"🔵 TreePickerModel: Deselected document "_s + documentId);
  } else {
    selection.selections[documentId] = DocumentSelection::full();
    Log::write(u"🔵 TreePickerModel: Selected entire document "_s + documentId);
  }
}

void toggleHeading(const LibraryContextNode& node, LibrarySelection& selection,
                   const QList<LibraryContextNode>& tree) {
  if (!node.documentId) return;
  const QString& documentId = *node.documentId;
  const SelectionState state = headingToggleState(node, selection);
  std::set<QString> all;
  if (const LibraryContextNode* document = findDocumentNode(tree, documentId))
    all = headingIdsUnder(*document);
  std::set<QString> affected = headingIdsUnder(node);
  affected.insert(node.id);

  const auto entry = selection.selections.find(documentId);
  const bool hasEntry = entry != selection.selections.end();
  if (state == SelectionState::full) {
    if (!hasEntry) return;
    if (entry->second.kind == DocumentSelection::Kind::full) {
      // Only the heading's own id leaves; its sub-headings stay chosen.
      selection.toggleHeading(node.id, documentId, all);
      return;
    }
    std::set<QString> left = entry->second.headings;
    for (const QString& id : affected)
      left.erase(id);
    if (left.empty()) {
      selection.removeDocument(documentId);
    } else {
      entry->second = DocumentSelection::partial(std::move(left));
    }
    return;
  }
  if (!hasEntry) {
    // A first pick stays partial, even when it covers every heading of the document.
    selection.selections[documentId] = DocumentSelection::partial(std::move(affected));
    return;
  }
  if (entry->second.kind == DocumentSelection::Kind::full) return;
  std::set<QString> chosen = entry->second.headings;
  chosen.insert(affected.begin(), affected.end());
  if (chosen == all && !all.empty()) {
    entry->second = DocumentSelection::full();
  } else {
    entry->second = DocumentSelection::partial(std::move(chosen));
  }
}

template <class Node>
bool nodeMatches(const Node& node, const QString& query) {
  return node.treeName().toLower().contains(query);
}

template <class Node>
bool hasChildren(const Node& node) {
  const auto& children = node.treeChildren();
  return children && !children->isEmpty();
}

// A match on the node or one of its direct children; no deeper.
template <class Node>
bool nodeOrChildMatches(const Node& node, const QString& query) {
  if (nodeMatches(node, query)) return true;
  const auto& children = node.treeChildren();
  return children && std::ranges::any_of(*children, [&query](const Node& child) {
           return nodeMatches(child, query);
         });
}

template <class Node>
bool subtreeMatches(const Node& node, const QString& query) {
  if (nodeMatches(node, query)) return true;
  const auto& children = node.treeChildren();
  return children && std::ranges::any_of(*children, [&query](const Node& child) {
           return subtreeMatches(child, query);
         });
}

// The first node with that id, depth first.
template <class Node>
std::optional<Node> findNode(const QList<Node>& nodes, const QString& id) {
  for (const Node& node : nodes) {
    if (node.treeId() == id) return node;
    const auto& children = node.treeChildren();
    if (!children) continue;
    if (std::optional<Node> found = findNode(*children, id)) return found;
  }
  return std::nullopt;
}

}  // namespace

TreePicker::TreePicker(Scheduler& scheduler, QObject* parent)
    : QObject(parent), scheduler_(scheduler) {}

void TreePicker::setSearchText(const QString& text) {
  if (text == searchText_) return;
  searchText_ = text;
  if (!text.isEmpty()) expandNodesMatching(text.toLower());
  emit searchTextChanged();
  emit rowsChanged();
}

void TreePicker::setInternalFocus(std::optional<TreeViewFocus> focus) {
  if (focus == internalFocus_) return;
  internalFocus_ = focus;
  if (focus == TreeViewFocus::search) clearCursor();
  emit internalFocusChanged();
}

void TreePicker::handleEscape() {
  Log::write(u"🔵 TreePicker: Escape key pressed"_s);
  if (!isPresented_) return;
  isPresented_ = false;
  emit isPresentedChanged(false);
}

void TreePicker::toggleExpansion(qsizetype row) {
  const QList<TreePickerRow> rows = visibleRows();
  if (row < 0 || row >= rows.size() || !rows.at(row).hasChildren) return;
  const QString& id = rows.at(row).id;
  if (!expandedNodes_.remove(id)) expandedNodes_.insert(id);
  emit rowsChanged();
}

void TreePicker::expand(const QString& id) {
  expandedNodes_.insert(id);
}

template <TreeNode Node>
TreePickerModel<Node>::TreePickerModel(QList<Node> nodes, TreePickerSetup setup,
                                       Scheduler& scheduler, QObject* parent)
    : TreePicker(scheduler, parent),
      nodes_(std::move(nodes)),
      setup_(std::move(setup)),
      localLibrarySelection_(setup_.librarySelection.value_or(LibrarySelection{})),
      localVoiceSelection_(setup_.voiceSelection.value_or(VoiceSelection{})) {}

template <TreeNode Node>
void TreePickerModel<Node>::setNodes(QList<Node> nodes) {
  const std::optional<qsizetype> cursorBefore = cursorRow();
  QSet<QString> parents;
  for (const Node& root : nodes_) {
    if (hasChildren(root)) parents.insert(root.treeId());
  }
  nodes_ = std::move(nodes);
  for (const Node& root : nodes_) {
    if (hasChildren(root) && !parents.contains(root.treeId())) expand(root.treeId());
  }
  if (!searchText_.isEmpty()) expandNodesMatching(searchText_.toLower());
  if (cursor_) {
    // The cursor holds its node as it was: it takes the node's new value, or goes with it.
    const QList<std::pair<Node, int>> rows = visibleNodes();
    if (const std::optional<qsizetype> index = cursorIndex(rows)) {
      cursor_ = rows.at(*index).first;
      cursorHint_ = *index;
    } else {
      cursor_ = findNode(nodes_, cursor_->treeId());
      if (!cursor_) cursorHint_ = 0;
    }
  }
  emit rowsChanged();
  if (cursorRow() != cursorBefore) emit cursorChanged();
}

template <TreeNode Node>
QList<Node> TreePickerModel<Node>::filteredNodes() const {
  if (searchText_.isEmpty()) return nodes_;
  const QString query = searchText_.toLower();
  QList<Node> kept;
  for (const Node& root : nodes_) {
    if (subtreeMatches(root, query)) kept.append(root);
  }
  return kept;
}

template <TreeNode Node>
QList<std::pair<Node, int>> TreePickerModel<Node>::visibleNodes() const {
  QList<std::pair<Node, int>> rows;
  const auto flatten = [this, &rows](const auto& self, const QList<Node>& nodes,
                                     int depth) -> void {
    for (const Node& node : nodes) {
      rows.append({node, depth});
      if (!expandedNodes_.contains(node.treeId())) continue;
      const auto& children = node.treeChildren();
      if (children && !children->isEmpty()) self(self, *children, depth + 1);
    }
  };
  flatten(flatten, filteredNodes(), 0);
  return rows;
}

template <TreeNode Node>
std::optional<qsizetype> TreePickerModel<Node>::cursorIndex(
    const QList<std::pair<Node, int>>& rows) const {
  if (!cursor_) return std::nullopt;
  const QString id = cursor_->treeId();
  if (cursorHint_ >= 0 && cursorHint_ < rows.size() && rows.at(cursorHint_).first.treeId() == id)
    return cursorHint_;
  for (qsizetype index = 0; index < rows.size(); ++index) {
    if (rows.at(index).first.treeId() == id) return index;
  }
  return std::nullopt;
}

template <TreeNode Node>
std::optional<qsizetype> TreePickerModel<Node>::cursorRow() const {
  return cursorIndex(visibleNodes());
}

template <TreeNode Node>
QList<TreePickerRow> TreePickerModel<Node>::visibleRows() const {
  const QList<std::pair<Node, int>> nodes = visibleNodes();
  const std::optional<qsizetype> cursor = cursorIndex(nodes);
  QList<Document> documents;
  if constexpr (kLibraryMode) {
    if (setup_.documents) documents = setup_.documents();
  }
  QList<TreePickerRow> rows;
  rows.reserve(nodes.size());
  for (qsizetype index = 0; index < nodes.size(); ++index) {
    const auto& [node, depth] = nodes.at(index);
    TreePickerRow row;
    row.id = node.treeId();
    row.name = node.treeName();
    row.icon = node.treeIcon();
    row.depth = depth;
    row.hasChildren = hasChildren(node);
    row.isExpanded = expandedNodes_.contains(row.id);
    row.isCursorRow = cursor == index;
    if constexpr (kLibraryMode) {
      row.isChosen = isLibraryNodeChosen(node, localLibrarySelection_, documents);
      row.selectionState = libraryCheckboxState(node, localLibrarySelection_, documents);
    } else {
      row.isChosen = localVoiceSelection_.selectedVoiceIds.contains(row.id);
      row.selectionState = row.isChosen ? SelectionState::full : SelectionState::none;
    }
    rows.append(row);
  }
  return rows;
}

template <TreeNode Node>
SelectionState TreePickerModel<Node>::selectionState(const Node& node) const {
  if constexpr (kLibraryMode) {
    const QList<Document> documents = setup_.documents ? setup_.documents() : QList<Document>{};
    return libraryCheckboxState(node, localLibrarySelection_, documents);
  } else {
    return isChosen(node) ? SelectionState::full : SelectionState::none;
  }
}

template <TreeNode Node>
bool TreePickerModel<Node>::isChosen(const Node& node) const {
  if constexpr (kLibraryMode) {
    const QList<Document> documents = setup_.documents ? setup_.documents() : QList<Document>{};
    return isLibraryNodeChosen(node, localLibrarySelection_, documents);
  } else {
    return localVoiceSelection_.selectedVoiceIds.contains(node.treeId());
  }
}

template <TreeNode Node>
void TreePickerModel<Node>::setLibrarySelection(const LibrarySelection& selection) {
  setup_.librarySelection = selection;
  localLibrarySelection_ = selection;
  emit rowsChanged();
}

template <TreeNode Node>
void TreePickerModel<Node>::setVoiceSelection(const VoiceSelection& selection) {
  setup_.voiceSelection = selection;
  localVoiceSelection_ = selection;
  emit rowsChanged();
}

template <TreeNode Node>
void TreePickerModel<Node>::toggleSelection(const Node& node) {
  if constexpr (kLibraryMode) {
    switch (node.type.kind) {
      case Kind::heading:
        toggleHeading(node, localLibrarySelection_, nodes_);
        break;
      case Kind::document:
        toggleDocument(node, localLibrarySelection_);
        break;
      case Kind::folder: {
        const QList<Document> documents = setup_.documents ? setup_.documents() : QList<Document>{};
        toggleFolder(node, localLibrarySelection_, documents);
        break;
      }
    }
    Log::write(u"🔵 TreePickerModel: Library selection changed"_s);
    emit rowsChanged();
    // Last: the owner may close the picker from its callback.
    if (setup_.onLibrarySelectionChanged) {
      const auto callback = setup_.onLibrarySelectionChanged;
      const LibrarySelection selection = localLibrarySelection_;
      callback(selection);
    }
  } else {
    std::set<QString>& ids = localVoiceSelection_.selectedVoiceIds;
    if (!ids.erase(node.treeId())) ids.insert(node.treeId());
    Log::write(u"🔵 TreePickerModel: Voice selection changed"_s);
    emit rowsChanged();
    if (setup_.onVoiceSelectionChanged) {
      const auto callback = setup_.onVoiceSelectionChanged;
      const VoiceSelection selection = localVoiceSelection_;
      callback(selection);
    }
  }
}

template <TreeNode Node>
void TreePickerModel<Node>::setCursor(std::optional<Node> node, qsizetype row) {
  const bool same = node.has_value() == cursor_.has_value() &&
                    (!node || (node->treeId() == cursor_->treeId() && row == cursorHint_));
  cursor_ = std::move(node);
  cursorHint_ = row;
  if (same) return;
  emit rowsChanged();
  emit cursorChanged();
}

template <TreeNode Node>
void TreePickerModel<Node>::clearCursor() {
  setCursor(std::nullopt, 0);
}

template <TreeNode Node>
void TreePickerModel<Node>::putCursorOnFirstRoot() {
  const QList<Node> roots = filteredNodes();
  if (roots.isEmpty()) {
    setCursor(std::nullopt, 0);
  } else {
    setCursor(roots.first(), 0);
  }
}

template <TreeNode Node>
void TreePickerModel<Node>::expandNodesMatching(const QString& query) {
  expandMatching(nodes_, query);
}

template <TreeNode Node>
void TreePickerModel<Node>::expandMatching(const QList<Node>& nodes, const QString& query) {
  for (const Node& node : nodes) {
    const auto& children = node.treeChildren();
    if (!children || children->isEmpty()) continue;
    if (std::ranges::any_of(
            *children, [&query](const Node& child) { return nodeOrChildMatches(child, query); }))
      expand(node.treeId());
    expandMatching(*children, query);
  }
}

template <TreeNode Node>
void TreePickerModel<Node>::handleAppear() {
  if (setup_.librarySelection) localLibrarySelection_ = *setup_.librarySelection;
  if (setup_.voiceSelection) localVoiceSelection_ = *setup_.voiceSelection;
  for (const Node& root : filteredNodes()) {
    if (hasChildren(root)) expand(root.treeId());
  }
  emit rowsChanged();
  scheduler_.postDelayed(this, kSearchFocusDelay,
                         [this] { setInternalFocus(TreeViewFocus::search); });
}

template <TreeNode Node>
void TreePickerModel<Node>::submitSearch() {
  if (filteredNodes().isEmpty()) return;
  putCursorOnFirstRoot();
  setInternalFocus(TreeViewFocus::list);
}

template <TreeNode Node>
void TreePickerModel<Node>::handleDownArrow() {
  if (internalFocus_ == TreeViewFocus::list) {
    moveSelectionDown();
  } else if (internalFocus_ == TreeViewFocus::search) {
    if (filteredNodes().isEmpty()) return;
    setInternalFocus(TreeViewFocus::list);
    if (!cursor_) putCursorOnFirstRoot();
  }
}

template <TreeNode Node>
void TreePickerModel<Node>::moveSelectionDown() {
  const QList<std::pair<Node, int>> rows = visibleNodes();
  const std::optional<qsizetype> index = cursorIndex(rows);
  if (!index) {
    putCursorOnFirstRoot();
  } else if (*index < rows.size() - 1) {
    setCursor(rows.at(*index + 1).first, *index + 1);
  }
}

template <TreeNode Node>
void TreePickerModel<Node>::handleUpArrow() {
  if (internalFocus_ != TreeViewFocus::list) return;
  const QList<std::pair<Node, int>> rows = visibleNodes();
  const std::optional<qsizetype> index = cursorIndex(rows);
  if (!index) {
    putCursorOnFirstRoot();
  } else if (*index == 0) {
    setCursor(std::nullopt, 0);
    setInternalFocus(TreeViewFocus::search);
  } else {
    setCursor(rows.at(*index - 1).first, *index - 1);
  }
}

template <TreeNode Node>
void TreePickerModel<Node>::handleLeftArrow() {
  if (internalFocus_ != TreeViewFocus::list || !cursor_) return;
  if (expandedNodes_.remove(cursor_->treeId())) emit rowsChanged();
}

template <TreeNode Node>
void TreePickerModel<Node>::handleRightArrow() {
  if (internalFocus_ != TreeViewFocus::list || !cursor_ || !hasChildren(*cursor_)) return;
  expand(cursor_->treeId());
  emit rowsChanged();
}

template <TreeNode Node>
bool TreePickerModel<Node>::handleSpace() {
  if (internalFocus_ != TreeViewFocus::list) return false;
  Log::write(u"🔵 TreePickerModel: Space key pressed"_s);
  if (!cursor_) return false;
  const Node node = *cursor_;
  toggleSelection(node);
  return true;
}

template <TreeNode Node>
void TreePickerModel<Node>::toggleRow(qsizetype row) {
  const QList<std::pair<Node, int>> rows = visibleNodes();
  if (row < 0 || row >= rows.size()) return;
  const Node node = rows.at(row).first;
  toggleSelection(node);
}

template <TreeNode Node>
void TreePickerModel<Node>::tapRow(qsizetype row) {
  const QList<std::pair<Node, int>> rows = visibleNodes();
  if (row < 0 || row >= rows.size()) return;
  const Node node = rows.at(row).first;
  setCursor(node, row);
  toggleSelection(node);
}

template class TreePickerModel<LibraryContextNode>;
template class TreePickerModel<VoiceNode>;

}  // namespace velto
