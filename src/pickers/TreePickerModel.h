#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <optional>
#include <utility>

#include "pickers/TreeSelectionRules.h"

namespace velto {

class Scheduler;

// Which of the picker's two focusable areas holds the keyboard focus.
enum class TreeViewFocus { search, list };

// One visible row as the views draw it: the node's face, its place in the tree and the values
// derived from the working selection.
struct TreePickerRow {
  QString id;
  QString name;
  QString icon;
  int depth = 0;
  bool hasChildren = false;
  bool isExpanded = false;
  bool isCursorRow = false;
  bool isChosen = false;
  SelectionState selectionState = SelectionState::none;

  // The "space" hint: on the cursor row while its node is not chosen.
  bool showsSpaceHint() const { return isCursorRow && !isChosen; }
};

// The state of a keyboard-driven tree of check boxes and everything it does, without the
// widgets: the search and what it shows and expands, the cursor row and the keys that move
// it, the focus between search field and list, and the working copy of the owner's selection
// that every toggle changes and hands back whole. TreePickerModel<Rules> is the one
// implementation, for library nodes and for voices; the views hold it through this interface.
class TreePicker : public QObject {
  Q_OBJECT

 public:
  // After the picker appears, the search field takes the focus this much later.
  static constexpr std::chrono::milliseconds kSearchFocusDelay{100};

  virtual bool isEmpty() const = 0;

  // The rows the list shows, in order: the search's roots, depth first, each expanded node's
  // children after it.
  virtual QList<TreePickerRow> visibleRows() const = 0;
  // The cursor's index among the visible rows: absent without a cursor, or while its node is
  // collapsed or filtered away.
  virtual std::optional<qsizetype> cursorRow() const = 0;
  virtual bool hasCursor() const = 0;

  const QString& searchText() const { return searchText_; }
  // A non-empty text also expands every node one of whose children or grandchildren it
  // matches; nothing is ever collapsed by the search.
  void setSearchText(const QString& text);
  std::optional<TreeViewFocus> internalFocus() const { return internalFocus_; }
  // Focus to the search field clears the cursor.
  void setInternalFocus(std::optional<TreeViewFocus> focus);
  const QSet<QString>& expandedNodes() const { return expandedNodes_; }
  // False once the picker asked to be closed.
  bool isPresented() const { return isPresented_; }
  // The library's documents changed: the rows are worked out again (a folder's check box
  // counts the documents the library lists now).
  void refresh() { emit rowsChanged(); }

  // When the picker comes on screen: the owner's selections are copied in again, the roots
  // with children expand, and the search field takes the focus kSearchFocusDelay later.
  virtual void handleAppear() = 0;
  // Return in the search field: the cursor to the first root, the focus to the list.
  virtual void submitSearch() = 0;

  // The keys. Up, Left, Right and Space act only while the list has the focus, Down moves from
  // the search field into the list or down the list; Escape always closes.
  virtual void handleUpArrow() = 0;
  virtual void handleDownArrow() = 0;
  virtual void handleLeftArrow() = 0;
  virtual void handleRightArrow() = 0;
  // True when it toggled the cursor row, which is when the key counts as handled.
  virtual bool handleSpace() = 0;
  void handleEscape();

  // Taps on a visible row: the check box toggles only, the chevron folds only, anywhere else
  // moves the cursor there and toggles.
  virtual void toggleRow(qsizetype row) = 0;
  virtual void tapRow(qsizetype row) = 0;
  void toggleExpansion(qsizetype row);

 signals:
  // The visible rows, or something they show, may have changed.
  void rowsChanged();
  // The cursor moved to another row or went away.
  void cursorChanged();
  void internalFocusChanged();
  void searchTextChanged();
  void isPresentedChanged(bool isPresented);

 protected:
  explicit TreePicker(Scheduler& scheduler, QObject* parent = nullptr);

  virtual void clearCursor() = 0;
  virtual void expandNodesMatching(const QString& query) = 0;
  void expand(const QString& id);

  Scheduler& scheduler_;
  QString searchText_;
  QSet<QString> expandedNodes_;
  std::optional<TreeViewFocus> internalFocus_;
  bool isPresented_ = true;
};

// The generic tree; what its selection means is its rules' (TreeSelectionRules.h).
template <SelectionRules Rules>
class TreePickerModel final : public TreePicker {
 public:
  using Node = typename Rules::Node;
  using Selection = typename Rules::Selection;

  TreePickerModel(QList<Node> nodes, TreePickerSetup setup, Scheduler& scheduler,
                  QObject* parent = nullptr);

  bool isEmpty() const override { return nodes_.isEmpty(); }
  QList<TreePickerRow> visibleRows() const override;
  std::optional<qsizetype> cursorRow() const override;
  bool hasCursor() const override { return cursor_.has_value(); }

  const QList<Node>& nodes() const { return nodes_; }
  // The owner's nodes changed (a load ended, the library changed): the rows follow. The search
  // and the open nodes stay, and so does the cursor, on its node wherever that is now, unless
  // the node is gone; a root that has children now and had none before opens, as on appearing.
  void setNodes(QList<Node> nodes);
  const std::optional<Node>& cursor() const { return cursor_; }
  // The roots the search leaves: those with a match anywhere below them, each whole.
  QList<Node> filteredNodes() const;
  QList<std::pair<Node, int>> visibleNodes() const;

  const Selection& localSelection() const { return localSelection_; }
  // The owner's selection changed while the picker is shown: the working copy follows it.
  void setSelection(const Selection& selection);

  // Toggles the node in the working copy and hands the whole copy to the owner, also when the
  // toggle changed nothing.
  void toggleSelection(const Node& node);
  // What the node's check box shows, and whether the node counts as chosen.
  SelectionState selectionState(const Node& node) const;
  bool isChosen(const Node& node) const;

  void handleAppear() override;
  void submitSearch() override;
  void handleUpArrow() override;
  void handleDownArrow() override;
  void handleLeftArrow() override;
  void handleRightArrow() override;
  bool handleSpace() override;
  void toggleRow(qsizetype row) override;
  void tapRow(qsizetype row) override;

 protected:
  void clearCursor() override;
  void expandNodesMatching(const QString& query) override;

 private:
  // The cursor keeps the row it was put on: two headings of one document with the same text
  // share an id, and the row index tells them apart while that row still shows the node.
  void setCursor(std::optional<Node> node, qsizetype row);
  std::optional<qsizetype> cursorIndex(const QList<std::pair<Node, int>>& rows) const;
  void putCursorOnFirstRoot();
  void moveSelectionDown();
  void expandMatching(const QList<Node>& nodes, const QString& query);

  QList<Node> nodes_;
  TreePickerSetup setup_;
  Rules rules_;  // after setup_, which it is made from
  std::optional<Node> cursor_;
  qsizetype cursorHint_ = 0;
  Selection localSelection_;
};

extern template class TreePickerModel<LibrarySelectionRules>;
extern template class TreePickerModel<VoiceSelectionRules>;

using LibraryTreePicker = TreePickerModel<LibrarySelectionRules>;
using VoiceTreePicker = TreePickerModel<VoiceSelectionRules>;

}  // namespace velto
