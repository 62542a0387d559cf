#pragma once

#include <QString>
#include <concepts>

namespace velto {

// What the tree picker asks of the nodes it shows: an identity, a name, an icon and, for a node
// that can be expanded, children of the same kind.
template <class Node>
concept TreeNode = requires(const Node& node) {
  { node.treeId() } -> std::convertible_to<QString>;
  { node.treeName() } -> std::convertible_to<QString>;
  { node.treeIcon() } -> std::convertible_to<QString>;
  {node.treeChildren()};
};

}  // namespace velto
