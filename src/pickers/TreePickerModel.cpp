#include "pickers/TreePickerModel.h"

#include <algorithm>

#include "core/Log.h"
#include "core/Scheduler.h"
#include "pickers/LogLines.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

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

Log::Line selectionChanged(const LibrarySelection&) {
  return pickers_log::librarySelectionChanged();
}
Log::Line selectionChanged(const VoiceSelection&) {
  return pickers_log::voiceSelectionChanged();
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
  Log::write(pickers_log::escapePressed());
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

template <SelectionRules Rules>
TreePickerModel<Rules>::TreePickerModel(QList<Node> nodes, TreePickerSetup setup,
                                        Scheduler& scheduler, QObject* parent)
    : TreePicker(scheduler, parent),
      nodes_(std::move(nodes)),
      setup_(std::move(setup)),
      rules_(setup_),
      localSelection_((setup_.*Rules::kGiven).value_or(Selection{})) {}

template <SelectionRules Rules>
void TreePickerModel<Rules>::setNodes(QList<Node> nodes) {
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

template <SelectionRules Rules>
auto TreePickerModel<Rules>::filteredNodes() const -> QList<Node> {
  if (searchText_.isEmpty()) return nodes_;
  const QString query = searchText_.toLower();
  QList<Node> kept;
  for (const Node& root : nodes_) {
    if (subtreeMatches(root, query)) kept.append(root);
  }
  return kept;
}

template <SelectionRules Rules>
auto TreePickerModel<Rules>::visibleNodes() const -> QList<std::pair<Node, int>> {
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

template <SelectionRules Rules>
std::optional<qsizetype> TreePickerModel<Rules>::cursorIndex(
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

template <SelectionRules Rules>
std::optional<qsizetype> TreePickerModel<Rules>::cursorRow() const {
  return cursorIndex(visibleNodes());
}

template <SelectionRules Rules>
QList<TreePickerRow> TreePickerModel<Rules>::visibleRows() const {
  const QList<std::pair<Node, int>> nodes = visibleNodes();
  const std::optional<qsizetype> cursor = cursorIndex(nodes);
  const auto marks = rules_.marks(localSelection_);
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
    row.isChosen = marks.isChosen(node);
    row.selectionState = marks.state(node);
    rows.append(row);
  }
  return rows;
}

template <SelectionRules Rules>
SelectionState TreePickerModel<Rules>::selectionState(const Node& node) const {
  return rules_.marks(localSelection_).state(node);
}

template <SelectionRules Rules>
bool TreePickerModel<Rules>::isChosen(const Node& node) const {
  return rules_.marks(localSelection_).isChosen(node);
}

template <SelectionRules Rules>
void TreePickerModel<Rules>::setSelection(const Selection& selection) {
  setup_.*Rules::kGiven = selection;
  localSelection_ = selection;
  emit rowsChanged();
}

template <SelectionRules Rules>
void TreePickerModel<Rules>::toggleSelection(const Node& node) {
  rules_.toggle(node, localSelection_, nodes_);
  Log::write(selectionChanged(localSelection_));
  emit rowsChanged();
  // Last: the owner may close the picker from its callback.
  if (const auto& handBack = setup_.*Rules::kHandBack) {
    const auto callback = handBack;
    const Selection selection = localSelection_;
    callback(selection);
  }
}

template <SelectionRules Rules>
void TreePickerModel<Rules>::setCursor(std::optional<Node> node, qsizetype row) {
  const bool same = node.has_value() == cursor_.has_value() &&
                    (!node || (node->treeId() == cursor_->treeId() && row == cursorHint_));
  cursor_ = std::move(node);
  cursorHint_ = row;
  if (same) return;
  emit rowsChanged();
  emit cursorChanged();
}

template <SelectionRules Rules>
void TreePickerModel<Rules>::clearCursor() {
  setCursor(std::nullopt, 0);
}

template <SelectionRules Rules>
void TreePickerModel<Rules>::putCursorOnFirstRoot() {
  const QList<Node> roots = filteredNodes();
  if (roots.isEmpty()) {
    setCursor(std::nullopt, 0);
  } else {
    setCursor(roots.first(), 0);
  }
}

template <SelectionRules Rules>
void TreePickerModel<Rules>::expandNodesMatching(const QString& query) {
  expandMatching(nodes_, query);
}

template <SelectionRules Rules>
void TreePickerModel<Rules>::expandMatching(const QList<Node>& nodes, const QString& query) {
  for (const Node& node : nodes) {
    const auto& children = node.treeChildren();
    if (!children || children->isEmpty()) continue;
    if (std::ranges::any_of(
            *children, [&query](const Node& child) { return nodeOrChildMatches(child, query); }))
      expand(node.treeId());
    expandMatching(*children, query);
  }
}

template <SelectionRules Rules>
void TreePickerModel<Rules>::handleAppear() {
  if (const auto& given = setup_.*Rules::kGiven) localSelection_ = *given;
  for (const Node& root : filteredNodes()) {
    if (hasChildren(root)) expand(root.treeId());
  }
  emit rowsChanged();
  scheduler_.postDelayed(this, kSearchFocusDelay,
                         [this] { setInternalFocus(TreeViewFocus::search); });
}

template <SelectionRules Rules>
void TreePickerModel<Rules>::submitSearch() {
  if (filteredNodes().isEmpty()) return;
  putCursorOnFirstRoot();
  setInternalFocus(TreeViewFocus::list);
}

template <SelectionRules Rules>
void TreePickerModel<Rules>::handleDownArrow() {
  if (internalFocus_ == TreeViewFocus::list) {
    moveSelectionDown();
  } else if (internalFocus_ == TreeViewFocus::search) {
    if (filteredNodes().isEmpty()) return;
    setInternalFocus(TreeViewFocus::list);
    if (!cursor_) putCursorOnFirstRoot();
  }
}

template <SelectionRules Rules>
void TreePickerModel<Rules>::moveSelectionDown() {
  const QList<std::pair<Node, int>> rows = visibleNodes();
  const std::optional<qsizetype> index = cursorIndex(rows);
  if (!index) {
    putCursorOnFirstRoot();
  } else if (*index < rows.size() - 1) {
    setCursor(rows.at(*index + 1).first, *index + 1);
  }
}

template <SelectionRules Rules>
void TreePickerModel<Rules>::handleUpArrow() {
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

template <SelectionRules Rules>
void TreePickerModel<Rules>::handleLeftArrow() {
  if (internalFocus_ != TreeViewFocus::list || !cursor_) return;
  if (expandedNodes_.remove(cursor_->treeId())) emit rowsChanged();
}

template <SelectionRules Rules>
void TreePickerModel<Rules>::handleRightArrow() {
  if (internalFocus_ != TreeViewFocus::list || !cursor_ || !hasChildren(*cursor_)) return;
  expand(cursor_->treeId());
  emit rowsChanged();
}

template <SelectionRules Rules>
bool TreePickerModel<Rules>::handleSpace() {
  if (internalFocus_ != TreeViewFocus::list) return false;
  Log::write(pickers_log::spacePressed());
  if (!cursor_) return false;
  const Node node = *cursor_;
  toggleSelection(node);
  return true;
}

template <SelectionRules Rules>
void TreePickerModel<Rules>::toggleRow(qsizetype row) {
  const QList<std::pair<Node, int>> rows = visibleNodes();
  if (row < 0 || row >= rows.size()) return;
  const Node node = rows.at(row).first;
  toggleSelection(node);
}

template <SelectionRules Rules>
void TreePickerModel<Rules>::tapRow(qsizetype row) {
  const QList<std::pair<Node, int>> rows = visibleNodes();
  if (row < 0 || row >= rows.size()) return;
  const Node node = rows.at(row).first;
  setCursor(node, row);
  toggleSelection(node);
}

template class TreePickerModel<LibrarySelectionRules>;
template class TreePickerModel<VoiceSelectionRules>;

}  // namespace velto
