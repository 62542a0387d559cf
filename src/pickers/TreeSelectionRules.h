#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <concepts>
#include <functional>
#include <optional>

#include "chat_model/LibrarySelection.h"
#include "core/EnumName.h"
#include "data/LibraryRecords.h"
#include "pickers/LibraryContextNode.h"
#include "pickers/TreeNode.h"
#include "pickers/VoiceNode.h"

namespace velto {

namespace picking {
Q_NAMESPACE

// The check state of one picker row; log lines show the enumerator's name.
enum class SelectionState { none, partial, full };
Q_ENUM_NS(SelectionState)

}  // namespace picking

using picking::SelectionState;

// What the owner gives a picker besides its nodes. The library rules read the library's
// documents through `documents` (a folder holds the documents the library lists under it, not
// the children of its node); the picker of voices needs none.
struct TreePickerSetup {
  std::optional<LibrarySelection> librarySelection;
  std::function<void(const LibrarySelection&)> onLibrarySelectionChanged;
  std::optional<VoiceSelection> voiceSelection;
  std::function<void(const VoiceSelection&)> onVoiceSelectionChanged;
  std::function<QList<Document>()> documents;
};

// What a tree picker's selection means: the selection it works on (taken from and handed back
// through the setup's members), what a node's check box shows and whether it counts as chosen
// (read through `marks`, once per look at the rows), and what a toggle does.
template <class Rules>
concept SelectionRules = TreeNode<typename Rules::Node> &&
    std::constructible_from<Rules, const TreePickerSetup&> &&
    requires(const Rules rules, const typename Rules::Node& node,
             typename Rules::Selection& selection, const QList<typename Rules::Node>& tree) {
  { rules.marks(selection).state(node) } -> std::same_as<SelectionState>;
  { rules.marks(selection).isChosen(node) } -> std::same_as<bool>;
  rules.toggle(node, selection, tree);
  Rules::kGiven;
  Rules::kHandBack;
};

// What every rules type names: its nodes and selection, and the setup's members it takes the
// selection from and hands it back through.
template <class NodeType, class SelectionType, auto given, auto handBack>
struct RulesWiring {
  using Node = NodeType;
  using Selection = SelectionType;
  static constexpr auto kGiven = given;
  static constexpr auto kHandBack = handBack;
};

// The library's rules: tri-state check boxes over folders, documents and their headings.
// Folders and headings never have entries of their own: a folder stands for the documents the
// library lists under it, a heading for its id in its document's entry. Two looks at a heading
// differ on purpose: a toggle weighs its whole subtree, a check box the heading and its direct
// children only.
class LibrarySelectionRules
    : public RulesWiring<LibraryContextNode, LibrarySelection, &TreePickerSetup::librarySelection,
                         &TreePickerSetup::onLibrarySelectionChanged> {
 public:
  explicit LibrarySelectionRules(const TreePickerSetup& setup) : documents_(setup.documents) {}

  // The rows' check boxes under the documents the library lists at the time of the look.
  class Marks {
   public:
    Marks(const Selection& selection, QList<Document> documents)
        : selection_(selection), documents_(std::move(documents)) {}
    SelectionState state(const Node& node) const;
    bool isChosen(const Node& node) const;

   private:
    const Selection& selection_;
    QList<Document> documents_;
  };

  Marks marks(const Selection& selection) const { return Marks(selection, documents()); }
  // A heading looks its document up in the whole tree for the document's other headings.
  void toggle(const Node& node, Selection& selection, const QList<Node>& tree) const;

 private:
  QList<Document> documents() const { return documents_ ? documents_() : QList<Document>{}; }

  std::function<QList<Document>()> documents_;
};

// The voices' rules: a voice is chosen or not.
class VoiceSelectionRules
    : public RulesWiring<VoiceNode, VoiceSelection, &TreePickerSetup::voiceSelection,
                         &TreePickerSetup::onVoiceSelectionChanged> {
 public:
  explicit VoiceSelectionRules(const TreePickerSetup& /*setup*/) {}

  struct Marks {
    const Selection& selection;
    bool isChosen(const Node& node) const {
      return selection.selectedVoiceIds.contains(node.treeId());
    }
    SelectionState state(const Node& node) const {
      return isChosen(node) ? SelectionState::full : SelectionState::none;
    }
  };

  Marks marks(const Selection& selection) const { return Marks{selection}; }
  void toggle(const Node& node, Selection& selection, const QList<Node>& /*tree*/) const {
    if (!selection.selectedVoiceIds.erase(node.treeId()))
      selection.selectedVoiceIds.insert(node.treeId());
  }
};

static_assert(SelectionRules<LibrarySelectionRules>);
static_assert(SelectionRules<VoiceSelectionRules>);

}  // namespace velto
