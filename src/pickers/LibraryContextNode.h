#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "pickers/HeadingExtractor.h"
#include "pickers/TreeNode.h"

namespace velto {

struct Document;
struct Folder;

struct LibraryContextNodeType {
  enum class Kind { heading, folder, document };
  Kind kind = Kind::document;
  qint64 level = 0;  // of a heading

  static LibraryContextNodeType heading(qint64 level) { return {Kind::heading, level}; }
  static LibraryContextNodeType folder() { return {Kind::folder}; }
  static LibraryContextNodeType document() { return {Kind::document}; }
  bool operator==(const LibraryContextNodeType& other) const {
    return kind == other.kind && (kind != Kind::heading || level == other.level);
  }
};

// One node of the library picker's tree: a folder, a document or a heading of one. Equal, and
// hashed, by id alone.
struct LibraryContextNode {
  QString id;
  QString name;
  QString icon;
  std::optional<QList<LibraryContextNode>> children;
  LibraryContextNodeType type;
  std::optional<QString> documentId;
  std::optional<QString> headingText;  // the whole heading text

  static QList<LibraryContextNode> buildTree(const QList<Folder>& folders,
                                             const QList<Document>& documents);
  static LibraryContextNode folderNode(const Folder& folder, const QList<Document>& documents);
  static LibraryContextNode documentNode(const Document& document);
  static LibraryContextNode headingNode(const HeadingNode& heading, const QString& documentId);
  // The first descendant (in pre-order) whose full heading text is this one.
  std::optional<LibraryContextNode> findHeadingNode(const QString& text) const;

  // A name of more than 30 user-perceived characters becomes its first 27 and "...".
  static QString displayName(const QString& text);

  bool operator==(const LibraryContextNode& other) const { return id == other.id; }

  QString treeId() const { return id; }
  QString treeName() const { return name; }
  QString treeIcon() const { return icon; }
  const std::optional<QList<LibraryContextNode>>& treeChildren() const { return children; }
};

static_assert(TreeNode<LibraryContextNode>);

inline size_t qHash(const LibraryContextNode& node, size_t seed = 0) {
  return qHash(node.id, seed);
}

}  // namespace velto
