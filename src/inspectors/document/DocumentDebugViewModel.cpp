/*
 * Holds the document inspector's state and fills it from the library manager. loadDocuments copies
 * the library's list and selects its first document. selectDocument parses that document's outline
 * with HeadingExtractor and expands every heading. The two content methods render Markdown-style
 * text from the selected document's JSON on each call. Every setter goes through publish together
 * with its matching change signal, and signing out clears all state.
 */
#include "inspectors/document/DocumentDebugViewModel.h"

#include <QJsonArray>
#include <QPointer>

#include "core/Published.h"
#include "data/LibraryManager.h"
#include "service/AuthenticationManager.h"

namespace velto {

using namespace Qt::StringLiterals;
using OrderBy = DocumentQueryParameters::DocumentOrderBy;

const QString DocumentDebugViewModel::kNoContentFound = u"No content found"_s;
const QString DocumentDebugViewModel::kFailedToParseContent = u"Failed to parse document content"_s;

DocumentDebugViewModel::DocumentDebugViewModel(LibraryManager& library,
                                               AuthenticationManager& account, QObject* parent)
    : QObject(parent), library_(library) {
  // Only signing out is acted on. Signing in does not reload, so the list stays empty until
  // loadDocuments runs again.
  connect(&account, &AuthenticationManager::isAuthenticatedChanged, this, [this](bool signedIn) {
    if (!signedIn) forgetUser();
  });
  // Runs on its own; the load drops its outcome if the model is gone by then.
  loadDocuments();
}

// Linear search by id. The pointer points into documents_, so it must not be kept past the next
// change of the list.
const Document* DocumentDebugViewModel::selectedDocument() const {
  if (!selectedDocumentId_) return nullptr;
  for (const Document& document : documents_) {
    if (document.id == *selectedDocumentId_) return &document;
  }
  return nullptr;
}

QCoro::Task<> DocumentDebugViewModel::loadDocuments() {
  // Checked after the await: if the model was destroyed while the library loaded, the coroutine
  // returns without touching its members.
  QPointer<DocumentDebugViewModel> self(this);
  setLoading(true);
  LibraryManager& library = library_;
  co_await library.loadDocuments(std::nullopt, std::nullopt, OrderBy::recent);
  if (!self) co_return;
  // The library's list is taken whatever the load's outcome. isLoading turns false only at the
  // end, after the list and the selection are published.
  setDocuments(library.documents());
  if (!documents_.isEmpty()) {
    // The first, most recent document replaces any earlier selection, even one still present in
    // the new list.
    setSelectedDocumentId(documents_.front().id);
    selectDocument();
  }
  setLoading(false);
}

void DocumentDebugViewModel::selectDocument() {
  const Document* document = selectedDocument();
  if (!document) {
    setParsedHeadings({});
    return;
  }
  // Every heading that flattenHeadings lists goes into the expanded set. The outline is published
  // before the expansions, so listeners redraw once with the old set and again with the new one.
  QList<HeadingNode> headings = HeadingExtractor::extractHeadings(document->contentJson);
  QList<HeadingNode> all;
  HeadingExtractor::flattenHeadings(headings, all);
  QSet<QString> ids;
  for (const HeadingNode& heading : all)
    ids.insert(heading.id);
  setParsedHeadings(std::move(headings));
  setExpandedHeadings(std::move(ids));
}

QString DocumentDebugViewModel::headingContent(const HeadingNode& heading) const {
  const Document* document = selectedDocument();
  if (!document) return {};
  // Only the heading's text is passed, so two headings with the same text in one document get the
  // same result.
  const auto nodes =
      HeadingExtractor::extractContentUnderHeading(document->contentJson, heading.text);
  if (!nodes) return kNoContentFound;
  return HeadingExtractor::convertToMarkdown(*nodes);
}

QString DocumentDebugViewModel::fullDocumentContent() const {
  const Document* document = selectedDocument();
  if (!document) return {};
  // Only the top-level "content" array is read. Any element that is not an object fails the whole
  // document, while objects that parseNode rejects are simply left out.
  const QJsonValue content = document->contentJson.value(u"content"_s);
  if (!content.isArray()) return kFailedToParseContent;
  const QJsonArray objects = content.toArray();
  QList<TipTapNode> nodes;
  for (const QJsonValue& value : objects) {
    if (!value.isObject()) return kFailedToParseContent;
    if (auto node = HeadingExtractor::parseNode(value.toObject())) nodes.append(std::move(*node));
  }
  return HeadingExtractor::convertToMarkdown(nodes);
}

// Clears the list, selection, outline and expansions, each with its own signal. isLoading is left
// as it is.
void DocumentDebugViewModel::forgetUser() {
  setDocuments({});
  setSelectedDocumentId(std::nullopt);
  setParsedHeadings({});
  setExpandedHeadings({});
}

void DocumentDebugViewModel::setSelectedDocumentId(std::optional<QString> id) {
  publish(this, selectedDocumentId_, std::move(id),
          &DocumentDebugViewModel::selectedDocumentIdChanged);
}

void DocumentDebugViewModel::setDocuments(QList<Document> documents) {
  publish(this, documents_, std::move(documents), &DocumentDebugViewModel::documentsChanged);
}

void DocumentDebugViewModel::setParsedHeadings(QList<HeadingNode> headings) {
  publish(this, parsedHeadings_, std::move(headings),
          &DocumentDebugViewModel::parsedHeadingsChanged);
}

void DocumentDebugViewModel::setExpandedHeadings(QSet<QString> ids) {
  publish(this, expandedHeadings_, std::move(ids),
          &DocumentDebugViewModel::expandedHeadingsChanged);
}

void DocumentDebugViewModel::setLoading(bool loading) {
  publish(this, isLoading_, loading, &DocumentDebugViewModel::isLoadingChanged);
}

}  // namespace velto
