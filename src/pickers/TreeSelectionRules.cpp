/*
 * Works out the library picker's selection: what a folder's, document's or heading's check box
 * shows, whether the node counts as chosen, and how a toggle changes a LibrarySelection. A folder
 * is judged by the documents the library lists whose folder id matches the one parsed from the
 * node id. A document is judged by its entry in selection.selections, and a heading by its id in
 * its document's entry. Marks::state, Marks::isChosen and toggle switch on the node's kind and
 * call the helpers in the anonymous namespace, and only the toggle helpers change the selection
 * passed in.
 */
#include "pickers/TreeSelectionRules.h"

#include <QStringList>
#include <algorithm>
#include <set>

#include "core/Log.h"
#include "pickers/LogLines.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

using DocumentSelection = LibrarySelection::DocumentSelection;
using Kind = LibraryContextNodeType::Kind;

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

// Only headings below the node are returned, never the node's own id, so a leaf heading or a
// document without children gives an empty set.
std::set<QString> headingIdsUnder(const LibraryContextNode& node) {
  std::set<QString> ids;
  if (node.children) collectHeadingIds(*node.children, ids);
  return ids;
}

// "library:folder:F" gives "F": the third of the id's non-empty pieces.
std::optional<QString> folderId(const QString& nodeId) {
  // SkipEmptyParts drops doubled colons, so "library::folder:F" also gives "F"; an id with fewer
  // than three pieces gives no folder id.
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
  // Each node is tested before its children, so a document node higher up or earlier wins over one
  // nested deeper; the pointer points into the given list and is only good while that list is
  // unchanged.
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
  // A full entry counts every heading as selected without listing any ids.
  return entry->kind == DocumentSelection::Kind::full || entry->headings.contains(headingId);
}

SelectionState folderSelectionState(const QList<Document>& documents,
                                    const LibrarySelection& selection) {
  const auto chosen = std::ranges::count_if(documents, [&selection](const Document& document) {
    return selection.selections.contains(document.id);
  });
  // An empty folder reads none, because the zero count is tested before comparing with the size.
  if (chosen == 0) return SelectionState::none;
  // For example, three documents of which two have entries give partial, and three of three give
  // full.
  return chosen == documents.size() ? SelectionState::full : SelectionState::partial;
}

// A partial entry that holds every heading under the document's node reads full.
SelectionState documentSelectionState(const LibraryContextNode& node,
                                      const LibrarySelection& selection) {
  const DocumentSelection* entry = entryOf(selection, node.documentId);
  if (!entry) return SelectionState::none;
  if (entry->kind == DocumentSelection::Kind::full) return SelectionState::full;
  // Plain set equality: an entry with headings {a, b} reads full only when the node's headings are
  // exactly {a, b}; one missing or one extra id reads partial.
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
  // For example, with heading h selected and below = {x, y}, only x selected gives partial, and x
  // and y both selected give full.
  if (own) return chosen == std::ssize(below) ? SelectionState::full : SelectionState::partial;
  // An unselected heading with any selected heading below it still reads partial, so the toggle
  // selects rather than deselects.
  return chosen == 0 ? SelectionState::none : SelectionState::partial;
}

// A heading's check box looks at the heading and its direct children only.
SelectionState headingCheckboxState(const LibraryContextNode& node,
                                    const LibrarySelection& selection) {
  const DocumentSelection* entry = entryOf(selection, node.documentId);
  if (!isHeadingSelected(entry, node.id)) return SelectionState::none;
  if (!node.children) return SelectionState::full;
  for (const LibraryContextNode& child : *node.children) {
    // Any non-heading child, or any unselected heading child, makes it partial; grandchildren are
    // not looked at, and an empty children list reads full.
    if (!isHeading(child) || !isHeadingSelected(entry, child.id)) return SelectionState::partial;
  }
  return SelectionState::full;
}

void toggleFolder(const LibraryContextNode& node, LibrarySelection& selection,
                  const QList<Document>& documents) {
  const QList<Document> inFolder = folderDocuments(node, documents);
  // Only a fully chosen folder deselects; from none or partial every document gets a full entry,
  // which replaces any partial one.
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
  // The state is logged before the change, so the line shows what the toggle started from.
  Log::write(pickers_log::documentSelectionState(documentId, enumName(state)));
  // A partial document is selected fully, and its heading list is replaced.
  if (state == SelectionState::full) {
    selection.removeDocument(documentId);
    Log::write(pickers_log::documentDeselected(documentId));
  } else {
    selection.selections[documentId] = DocumentSelection::full();
    Log::write(pickers_log::documentSelected(documentId));
  }
}

void toggleHeading(const LibraryContextNode& node, LibrarySelection& selection,
                   const QList<LibraryContextNode>& tree) {
  if (!node.documentId) return;
  const QString& documentId = *node.documentId;
  // The direction is decided once, before any change, from the heading's whole subtree.
  const SelectionState state = headingToggleState(node, selection);
  std::set<QString> all;
  // all stays empty when the document's node is not found in the tree.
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
    // The heading and every heading below it are removed from the entry's ids; if none are left,
    // the document's entry is dropped entirely.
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
  // A full entry already covers every heading, so nothing is added.
  if (entry->second.kind == DocumentSelection::Kind::full) return;
  std::set<QString> chosen = entry->second.headings;
  chosen.insert(affected.begin(), affected.end());
  // For example, all = {a, b, c}, chosen = {a}, toggling b whose child is c: the union {a, b, c}
  // equals all, so the entry becomes full. The emptiness check stops an empty union from matching
  // an empty all.
  if (chosen == all && !all.empty()) {
    entry->second = DocumentSelection::full();
  } else {
    entry->second = DocumentSelection::partial(std::move(chosen));
  }
}

}  // namespace

// Each enumerator returns inside the switch; the final return only serves values outside them.
SelectionState LibrarySelectionRules::Marks::state(const Node& node) const {
  switch (node.type.kind) {
    case Kind::folder:
      // The folder's documents come from the list the Marks copied when it was made, not from a
      // new query.
      return folderSelectionState(folderDocuments(node, documents_), selection_);
    case Kind::document:
      return documentSelectionState(node, selection_);
    case Kind::heading:
      return headingCheckboxState(node, selection_);
  }
  return SelectionState::none;
}

bool LibrarySelectionRules::Marks::isChosen(const Node& node) const {
  switch (node.type.kind) {
    case Kind::folder:
      // A folder counts as chosen as soon as one of its documents has an entry, so a partial
      // folder counts as chosen even though its check box shows partial.
      return std::ranges::any_of(
          folderDocuments(node, documents_),
          [this](const Document& document) { return selection_.selections.contains(document.id); });
    case Kind::document:
      // Any entry counts, partial included.
      return entryOf(selection_, node.documentId) != nullptr;
    case Kind::heading:
      return isHeadingSelected(entryOf(selection_, node.documentId), node.id);
  }
  return false;
}

// tree is the whole tree, searched by toggleHeading for the heading's document node.
void LibrarySelectionRules::toggle(const Node& node, Selection& selection,
                                   const QList<Node>& tree) const {
  switch (node.type.kind) {
    case Kind::heading:
      toggleHeading(node, selection, tree);
      break;
    case Kind::document:
      toggleDocument(node, selection);
      break;
    case Kind::folder:
      // The library's documents are read at each folder toggle, and the list is empty when the
      // setup gave no documents function.
      toggleFolder(node, selection, documents());
      break;
  }
}

}  // namespace velto
