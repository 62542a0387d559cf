#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <set>

#include "chat_model/LibrarySelection.h"
#include "pickers/LibraryContextNode.h"

namespace velto {

struct Document;

// Turns the library passages chosen for a prompt into the context block sent with it:
//   <library_context>
//   <document name="…">
//   …whole document, or <heading name="…">…</heading> elements…
//   </document>
//   </library_context>
// Only the names are escaped; the texts go in as the conversion writes them.
class LibraryContextExtractor {
 public:
  LibraryContextExtractor() = delete;

  static std::optional<QString> extractContext(const LibrarySelection& selection,
                                               const QList<Document>& documents);
  static std::optional<QString> extractDocumentContent(const QString& documentId,
                                                       const std::set<QString>& headingIds,
                                                       const QList<Document>& documents);
  static std::optional<QString> extractHeadingContent(const QString& headingId,
                                                      const Document& document);
  // The bare text of a heading's section or of a whole document.
  static std::optional<QString> extractNodeContent(const LibraryContextNode& node,
                                                   const QList<Document>& documents);
  // The node that stands for the selection: its first document, or one chosen heading of it.
  static std::optional<LibraryContextNode> primaryNode(const LibrarySelection& selection,
                                                       const QList<Document>& documents);

  // The heading text a heading node id carries; nothing for an ill-formed id.
  static std::optional<QString> headingTextOf(const QString& headingId);
  static QString escapeName(QString name);
};

}  // namespace velto
