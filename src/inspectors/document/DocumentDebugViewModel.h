#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

#include "data/LibraryRecords.h"
#include "pickers/HeadingExtractor.h"

namespace velto {

class AuthenticationManager;
class LibraryManager;

// The document inspector's state: a copy of the library's first page of documents (most
// recently changed first), the selected one, its heading outline and which headings show their
// sub-headings. Documents are read only through HeadingExtractor, as the library picker and
// the context block read them; nothing is cached, changed or written.
//
// Loads are not serialised: the first to end clears isLoading, the last to end decides the list
// and the selection. When the user signs out, everything of theirs is forgotten.
class DocumentDebugViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QList<velto::Document> documents READ documents NOTIFY documentsChanged)
  Q_PROPERTY(std::optional<QString> selectedDocumentId READ selectedDocumentId WRITE
                 setSelectedDocumentId NOTIFY selectedDocumentIdChanged)
  Q_PROPERTY(
      QList<velto::HeadingNode> parsedHeadings READ parsedHeadings NOTIFY parsedHeadingsChanged)
  Q_PROPERTY(QSet<QString> expandedHeadings READ expandedHeadings NOTIFY expandedHeadingsChanged)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

 public:
  static const QString kNoContentFound;        // "No content found"
  static const QString kFailedToParseContent;  // "Failed to parse document content"

  // Starts the first load at once; the caller does not wait for it.
  DocumentDebugViewModel(LibraryManager& library, AuthenticationManager& account,
                         QObject* parent = nullptr);

  const QList<Document>& documents() const { return documents_; }
  const std::optional<QString>& selectedDocumentId() const { return selectedDocumentId_; }
  const QList<HeadingNode>& parsedHeadings() const { return parsedHeadings_; }
  const QSet<QString>& expandedHeadings() const { return expandedHeadings_; }
  bool isLoading() const { return isLoading_; }

  // The first listed document with the selected id; null when there is none.
  const Document* selectedDocument() const;

  // Asks the library for its first page (no folder, no search, most recent first) and copies
  // the list it holds afterwards (after a failure, its earlier one). A list with documents
  // selects its first; an empty one leaves the selection and the headings as they were.
  QCoro::Task<> loadDocuments();
  // Reads the selected document's heading outline and expands every heading of it. No selected
  // document: no headings, the expansions stay.
  Q_INVOKABLE void selectDocument();
  void setSelectedDocumentId(std::optional<QString> id);

  // The text under the heading in the selected document, found by the heading's text among the
  // top-level nodes: "" without a selection, kNoContentFound when no such heading is there.
  QString headingContent(const HeadingNode& heading) const;
  // The selected document as Markdown-style text: "" without a selection,
  // kFailedToParseContent when its "content" is missing or not a list of objects; objects
  // without a "type" are left out.
  QString fullDocumentContent() const;

 signals:
  void documentsChanged(const QList<velto::Document>& documents);
  void selectedDocumentIdChanged(const std::optional<QString>& selectedDocumentId);
  void parsedHeadingsChanged(const QList<velto::HeadingNode>& parsedHeadings);
  void expandedHeadingsChanged(const QSet<QString>& expandedHeadings);
  void isLoadingChanged(bool isLoading);

 private:
  void forgetUser();
  void setDocuments(QList<Document> documents);
  void setParsedHeadings(QList<HeadingNode> headings);
  void setExpandedHeadings(QSet<QString> ids);
  void setLoading(bool loading);

  LibraryManager& library_;
  QList<Document> documents_;
  std::optional<QString> selectedDocumentId_;
  QList<HeadingNode> parsedHeadings_;
  QSet<QString> expandedHeadings_;
  bool isLoading_ = false;
};

}  // namespace velto
