#include "platform/x11/AtSpiBlocks.h"

#include <algorithm>
#include <utility>

namespace velto {

namespace {

constexpr QChar kObject(0xFFFC);

}  // namespace

AtSpiBlocks::AtSpiBlocks(QList<Node> nodes) : nodes_(std::move(nodes)) {
  if (nodes_.isEmpty()) {
    valid_ = false;
    return;
  }
  positions_.resize(nodes_.size());
  for (qsizetype i = 0; i < nodes_.size(); ++i) {
    positions_[i].resize(nodes_[i].text.size() + 1);
  }
  rebuild(0);
  if (valid_) readCaretAndSelection();
}

// A line feed goes between blocks, and after a block that text of its parent follows; an empty
// block still stands for a line of its own.
void AtSpiBlocks::startBlock() {
  if (somethingBefore_ && !atBlockStart_) text_.append(u'\n');
  atBlockStart_ = true;
  pendingBreak_ = false;
}

qsizetype AtSpiBlocks::append(QChar c) {
  if (pendingBreak_) text_.append(u'\n');
  pendingBreak_ = false;
  text_.append(c);
  atBlockStart_ = false;
  somethingBefore_ = true;
  return text_.size() - 1;
}

void AtSpiBlocks::rebuild(int index) {
  // A node is reached once, from its own parent's character.
  if (index < 0 || index >= nodes_.size() || emitted_.contains(index)) {
    valid_ = false;
    return;
  }
  emitted_.insert(index);
  const Node& node = nodes_[index];
  if (node.block) startBlock();
  qsizetype child = 0;
  const qsizetype length = node.text.size();
  for (qsizetype k = 0; k < length; ++k) {
    const QChar c = node.text[k];
    if (k < node.generated) {
      positions_[index][k] = text_.size();
    } else if (c == kObject) {
      positions_[index][k] = text_.size();
      if (child >= node.children.size()) {
        valid_ = false;
        return;
      }
      rebuild(node.children[child++]);
    } else if (c == u'\n' && k == length - 1 && node.block) {
      // The line break a block ends with is the placeholder that gives an empty line its height.
      positions_[index][k] = text_.size();
    } else {
      positions_[index][k] = append(c);
    }
  }
  positions_[index][length] = text_.size();
  if (child != node.children.size()) valid_ = false;
  if (node.block) {
    atBlockStart_ = false;
    pendingBreak_ = true;
    somethingBefore_ = true;
  }
}

int AtSpiBlocks::childAt(int index, qsizetype offset) const {
  const Node& node = nodes_[index];
  if (offset < 0 || offset >= node.text.size() || node.text[offset] != kObject) return -1;
  const qsizetype before = node.text.left(offset).count(kObject);
  return before < node.children.size() ? node.children[before] : -1;
}

qsizetype AtSpiBlocks::at(int index, qsizetype offset) const {
  const QList<qsizetype>& positions = positions_[index];
  return positions[std::clamp<qsizetype>(offset, 0, positions.size() - 1)];
}

std::pair<qsizetype, qsizetype> AtSpiBlocks::ordered(int index) const {
  const auto [start, end] = *nodes_[index].selection;
  return {std::min(start, end), std::max(start, end)};
}

void AtSpiBlocks::readCaretAndSelection() {
  // Each object on the way down points at the child that holds the caret.
  int node = 0;
  qsizetype offset = nodes_[0].caret;
  if (offset >= 0) {
    while (true) {
      const int child = childAt(node, offset);
      if (child < 0 || nodes_[child].caret < 0) break;
      node = child;
      offset = nodes_[child].caret;
    }
    caret_ = at(node, offset);
  }

  if (!nodes_[0].selection) return;
  // Down through the blocks whose parent's selection is their character alone.
  node = 0;
  auto [start, end] = ordered(node);
  while (end == start + 1) {
    const int child = childAt(node, start);
    if (child < 0 || !nodes_[child].block || !nodes_[child].selection) break;
    node = child;
    std::tie(start, end) = ordered(node);
  }
  // A selection over a block's edge: the bus cannot tell the start of a block from the end of
  // the one before, nor set a selection across objects.
  selectionInOneObject_ = false;
  for (qsizetype k = start; k < end; ++k) {
    const int child = childAt(node, k);
    if (child >= 0 && nodes_[child].block) return;
  }
  qsizetype first = at(node, start);
  qsizetype last = at(node, end);
  // Its ends inside a link are the link's.
  const int firstChild = childAt(node, start);
  if (firstChild >= 0 && nodes_[firstChild].selection) {
    first = at(firstChild, ordered(firstChild).first);
  }
  const int lastChild = end > start ? childAt(node, end - 1) : -1;
  if (lastChild >= 0 && nodes_[lastChild].selection) {
    last = at(lastChild, ordered(lastChild).second);
  }
  // A collapsed range at the caret (Firefox keeps one after an undo) is the caret alone.
  if (last == first && caret_ == first) {
    selectionInOneObject_ = true;
    return;
  }
  if (last <= first || (caret_ != first && caret_ != last)) return;
  const TextRange range{first, last - first};
  if (!placeOf(range)) return;
  selection_ = range;
  selectionInOneObject_ = true;
}

std::optional<qsizetype> AtSpiBlocks::offsetIn(int index, qsizetype position) const {
  const Node& node = nodes_[index];
  for (qsizetype k = node.generated; k < positions_[index].size(); ++k) {
    if (positions_[index][k] == position) return k;
  }
  return std::nullopt;
}

std::optional<AtSpiBlocks::Place> AtSpiBlocks::placeOf(qsizetype position) const {
  const auto range = placeOf(TextRange{position, 0});
  if (!range) return std::nullopt;
  return range->first;
}

std::optional<std::pair<AtSpiBlocks::Place, AtSpiBlocks::Place>> AtSpiBlocks::placeOf(
    TextRange range) const {
  std::optional<std::pair<Place, Place>> found;
  int foundDepth = -1;
  bool foundBlock = false;
  for (int index = 0; index < nodes_.size(); ++index) {
    const auto start = offsetIn(index, range.location);
    const auto end = offsetIn(index, range.location + range.length);
    if (!start || !end || *end < *start) continue;
    const Node& node = nodes_[index];
    // The deepest block first: a link's edge is also its paragraph's, where typing goes.
    const bool better =
        (node.block && !foundBlock) || (node.block == foundBlock && node.depth > foundDepth);
    if (!better) continue;
    found = std::pair(Place{index, *start}, Place{index, *end});
    foundDepth = node.depth;
    foundBlock = node.block;
  }
  return found;
}

}  // namespace velto
