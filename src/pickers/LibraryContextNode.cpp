#include "pickers/LibraryContextNode.h"

#include <QHash>
#include <vector>

#include "core/Unicode.h"
#include "data/LibraryRecords.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMaxNameLength = 30;
constexpr qsizetype kCutNameLength = 27;

QString headingIcon(qint64 level) {
  if (level == 1) return u"text.justify.left"_s;
  if (level == 2) return u"text.justify"_s;
  return u"text.alignleft"_s;
}

}  // namespace

QString LibraryContextNode::displayName(const QString& text) {
  if (graphemeCount(text) <= kMaxNameLength) return text;
  return text.left(graphemeBoundaries(text).at(kCutNameLength)) + u"..."_s;
}

QList<LibraryContextNode> LibraryContextNode::buildTree(const QList<Folder>& folders,
                                                        const QList<Document>& documents) {
  QHash<QString, QList<Document>> byFolder;
  for (const Document& document : documents) {
    byFolder[document.folderId.value_or(QString())].append(document);
  }
  QList<LibraryContextNode> roots;
  for (const Folder& folder : folders) {
    const auto group = byFolder.constFind(folder.id);
    if (group == byFolder.constEnd() || group->isEmpty()) continue;
    roots.append(folderNode(folder, *group));
  }
  for (const Document& document : byFolder.value(QString()))
    roots.append(documentNode(document));
  return roots;
}

LibraryContextNode LibraryContextNode::folderNode(const Folder& folder,
                                                  const QList<Document>& documents) {
  QList<LibraryContextNode> children;
  for (const Document& document : documents)
    children.append(documentNode(document));
  return {u"library:folder:"_s + folder.id, folder.name,  u"folder.fill"_s, children,
          LibraryContextNodeType::folder(), std::nullopt, std::nullopt};
}

LibraryContextNode LibraryContextNode::documentNode(const Document& document) {
  LibraryContextNode node{u"library:doc:"_s + document.id,
                          displayName(document.name),
                          u"doc.text"_s,
                          std::nullopt,
                          LibraryContextNodeType::document(),
                          document.id,
                          std::nullopt};
  const QList<HeadingNode> headings = HeadingExtractor::extractHeadings(document.contentJson);
  if (headings.isEmpty()) return node;
  QList<HeadingNode> shown;
  // A first heading of level 1 is the document's title: its sub-headings take its place.
  if (headings.first().level == 1) {
    shown = headings.first().children;
    shown.append(headings.mid(1));
  } else {
    shown = headings;
  }
  if (shown.isEmpty()) return node;
  QList<LibraryContextNode> children;
  for (const HeadingNode& heading : shown)
    children.append(headingNode(heading, document.id));
  node.children = children;
  return node;
}

LibraryContextNode LibraryContextNode::headingNode(const HeadingNode& heading,
                                                   const QString& documentId) {
  LibraryContextNode node{u"library:heading:"_s + documentId + u':' +
                              QString::fromLatin1(heading.text.toUtf8().toBase64()),
                          displayName(heading.text),
                          headingIcon(heading.level),
                          std::nullopt,
                          LibraryContextNodeType::heading(heading.level),
                          documentId,
                          heading.text};
  if (!heading.children.isEmpty()) {
    QList<LibraryContextNode> children;
    // The outline's depth is bounded when it is extracted, so this recursion is too.
    for (const HeadingNode& child : heading.children)
      children.append(headingNode(child, documentId));
    node.children = children;
  }
  return node;
}

std::optional<LibraryContextNode> LibraryContextNode::findHeadingNode(const QString& text) const {
  std::vector<const LibraryContextNode*> pending;
  const auto pushChildren = [&pending](const LibraryContextNode& node) {
    if (!node.children) return;
    for (auto child = node.children->crbegin(); child != node.children->crend(); ++child) {
      pending.push_back(&*child);
    }
  };
  pushChildren(*this);
  while (!pending.empty()) {
    const LibraryContextNode* node = pending.back();
    pending.pop_back();
    if (node->headingText && HeadingExtractor::sameText(*node->headingText, text)) return *node;
    pushChildren(*node);
  }
  return std::nullopt;
}

}  // namespace velto
