/*
 * Keeps the user's folders, the last document page and the whole library in memory, and publishes
 * every change through a setter with its change signal. Each operation runs in one order: take the
 * user's ticket, call begin(), await one endpoint call, drop the answer if the ticket is no longer
 * current or publish its failure, and only then patch the lists in place and lower loading.
 * Nothing is reloaded after a change; the local copies are edited to match the server's answer.
 * loadLibrary() alone skips begin() and uses its own load counter, so a newer load voids an older
 * one.
 */
#include "data/LibraryManager.h"

#include <QSet>
#include <limits>

#include "core/Published.h"

namespace velto {

namespace {

// Used for the running total after a create: at the largest qint64 the value stays put instead of
// overflowing.
qint64 saturatingIncrement(qint64 value) {
  return value == std::numeric_limits<qint64>::max() ? value : value + 1;
}

// The list with the document in place of the one of its id; nothing when it holds none.
std::optional<QList<Document>> replaced(const QList<Document>& documents,
                                        const Document& document) {
  // The list is copied only once a matching id turns up, so a caller can skip publishing, and its
  // signal, when the document is not listed; only the first match is replaced.
  for (qsizetype i = 0; i < documents.size(); ++i) {
    if (documents[i].id != document.id) continue;
    QList<Document> changed = documents;
    changed[i] = document;
    return changed;
  }
  return std::nullopt;
}

// The folder's documents at the root: the server keeps them there when the folder goes.
std::optional<QList<Document>> rehomed(const QList<Document>& documents, const QString& folderId) {
  // The copy is made lazily on the first match, so a folder with no loaded documents yields
  // nothing. Clearing both the id and the embedded folder summary makes the document read as being
  // at the root.
  std::optional<QList<Document>> changed;
  for (qsizetype i = 0; i < documents.size(); ++i) {
    if (documents[i].folderId != folderId) continue;
    if (!changed) changed = documents;
    (*changed)[i].folderId.reset();
    (*changed)[i].folder.reset();
  }
  return changed;
}

}  // namespace

// user_ is given clear() to run when the user leaves, so nothing held here outlives the account
// that loaded it.
LibraryManager::LibraryManager(BackendAPIClient& backend, AuthenticationManager& account)
    : endpoints_(backend), user_(account, this, [this] { clear(); }) {}

// libraryLoads_ is not reset; a pending loadLibrary() is voided by its ticket instead.
void LibraryManager::clear() {
  setDocuments({});
  setFolders({});
  setLibrary({});
  setSelectedDocumentId(std::nullopt);
  setLoading(false);
  setError(std::nullopt);
  failure_.reset();
  setTotalDocuments(0);
  setCurrentOffset(0);
}

// failure_ and error() are cleared together so they never disagree.
void LibraryManager::begin() {
  setLoading(true);
  failure_.reset();
  setError(std::nullopt);
}

// The lists are not touched, so a failed load keeps what was shown before.
void LibraryManager::failed(const Error& error) {
  failure_ = error;
  setError(error.description());
  setLoading(false);
}

// Both lists are patched independently, since a document can be in library() but outside the
// current folder's page.
void LibraryManager::replaceDocument(const Document& document) {
  if (auto documents = replaced(documents_, document)) setDocuments(std::move(*documents));
  if (auto library = replaced(library_, document)) setLibrary(std::move(*library));
}

QCoro::Task<bool> LibraryManager::loadFolders() {
  // The ticket is taken before the await. A stale ticket returns false before succeeded() runs, so
  // a failure for a user who has left is never published and no state changes.
  const auto ticket = user_.ticket();
  begin();
  auto folders = co_await endpoints_.getFolders();
  if (!ticket.current() || !succeeded(folders)) co_return false;
  setFolders(std::move(*folders));
  setLoading(false);
  co_return true;
}

QCoro::Task<std::optional<Folder>> LibraryManager::createFolder(QString name) {
  const auto ticket = user_.ticket();
  begin();
  auto folder = co_await endpoints_.createFolder(std::move(name));
  if (!ticket.current() || !succeeded(folder)) co_return std::nullopt;
  QList<Folder> folders = folders_;
  folders.append(*folder);
  setFolders(std::move(folders));
  setLoading(false);
  co_return std::optional<Folder>(std::move(*folder));
}

QCoro::Task<bool> LibraryManager::renameFolder(QString id, QString name) {
  const auto ticket = user_.ticket();
  begin();
  auto folder = co_await endpoints_.updateFolder(id, std::move(name));
  if (!ticket.current() || !succeeded(folder)) co_return false;
  // Only the first folder with the id is replaced. An id that is not loaded leaves the list as it
  // is and still returns true.
  for (qsizetype i = 0; i < folders_.size(); ++i) {
    if (folders_[i].id == id) {
      QList<Folder> folders = folders_;
      folders[i] = *folder;
      setFolders(std::move(folders));
      break;
    }
  }
  setLoading(false);
  co_return true;
}

QCoro::Task<bool> LibraryManager::deleteFolder(QString id) {
  const auto ticket = user_.ticket();
  begin();
  auto deleted = co_await endpoints_.deleteFolder(id);
  if (!ticket.current() || !succeeded(deleted)) co_return false;
  QList<Folder> folders = folders_;
  folders.removeIf([&](const Folder& folder) { return folder.id == id; });
  setFolders(std::move(folders));
  // The server keeps the folder's documents at the root; the loaded copies follow in place.
  const qsizetype count = documents_.size();
  // Each matching document publishes a fresh copy of documents_, so three documents in the folder
  // emit documentsChanged three times, each copy building on the last.
  for (qsizetype i = 0; i < count; ++i) {
    if (documents_[i].folderId != id) continue;
    QList<Document> documents = documents_;
    documents[i].folderId.reset();
    documents[i].folder.reset();
    setDocuments(std::move(documents));
  }
  if (auto library = rehomed(library_, id)) setLibrary(std::move(*library));
  setLoading(false);
  co_return true;
}

QCoro::Task<bool> LibraryManager::loadDocuments(std::optional<QString> folderId,
                                                std::optional<QString> search,
                                                DocumentQueryParameters::DocumentOrderBy orderBy) {
  const auto ticket = user_.ticket();
  begin();
  // The offset returns to 0 before the request, so it stays 0 even when the load fails.
  setCurrentOffset(0);
  DocumentQueryParameters parameters;
  parameters.folderId = std::move(folderId);
  parameters.search = std::move(search);
  parameters.limit = pageSize;
  parameters.offset = 0;
  parameters.orderBy = orderBy;
  auto page = co_await endpoints_.getDocuments(std::move(parameters));
  if (!ticket.current() || !succeeded(page)) co_return false;
  setDocuments(std::move(page->documents));
  // A negative total from the server is published as 0.
  setTotalDocuments(std::max<qint64>(0, page->pagination.total));
  setLoading(false);
  co_return true;
}

QCoro::Task<std::optional<Document>> LibraryManager::createDocument(
    ContentMap contentJson, std::optional<QString> folderId) {
  const auto ticket = user_.ticket();
  begin();
  auto document = co_await endpoints_.createDocument(std::move(contentJson), std::move(folderId));
  if (!ticket.current() || !succeeded(document)) co_return std::nullopt;
  // The new document is prepended to both lists whatever the current order or folder filter, so it
  // shows first in the view and in the picker.
  QList<Document> documents = documents_;
  documents.prepend(*document);
  setDocuments(std::move(documents));
  QList<Document> library = library_;
  library.prepend(*document);
  setLibrary(std::move(library));
  setSelectedDocumentId(document->id);
  setTotalDocuments(saturatingIncrement(totalDocuments_));
  setLoading(false);
  co_return std::optional<Document>(std::move(*document));
}

QCoro::Task<bool> LibraryManager::updateDocument(QString id, ContentMap contentJson) {
  const auto ticket = user_.ticket();
  begin();
  // No folder and includeFolderId false, unlike moveDocument(), which passes true so that a
  // missing folder means the root.
  auto document = co_await endpoints_.updateDocument(std::move(id), std::move(contentJson),
                                                     std::nullopt, false);
  if (!ticket.current() || !succeeded(document)) co_return false;
  replaceDocument(*document);
  setLoading(false);
  co_return true;
}

QCoro::Task<bool> LibraryManager::moveDocument(QString id, std::optional<QString> folderId) {
  const auto ticket = user_.ticket();
  begin();
  // With includeFolderId true, a missing folderId goes out as JSON null; no content is sent.
  auto document =
      co_await endpoints_.updateDocument(std::move(id), std::nullopt, std::move(folderId), true);
  if (!ticket.current() || !succeeded(document)) co_return false;
  replaceDocument(*document);
  setLoading(false);
  co_return true;
}

QCoro::Task<bool> LibraryManager::deleteDocument(QString id) {
  const auto ticket = user_.ticket();
  begin();
  auto deleted = co_await endpoints_.deleteDocument(id);
  if (!ticket.current() || !succeeded(deleted)) co_return false;
  // documents() is published whether or not it held the id; library() is published only when
  // removeIf reports a removal.
  QList<Document> documents = documents_;
  documents.removeIf([&](const Document& document) { return document.id == id; });
  setDocuments(std::move(documents));
  QList<Document> library = library_;
  if (library.removeIf([&](const Document& document) { return document.id == id; }) > 0) {
    setLibrary(std::move(library));
  }
  if (selectedDocumentId_ == id) {
    setSelectedDocumentId(std::nullopt);
  }
  // The server's total went down by one even when the document was not loaded here.
  setTotalDocuments(std::max<qint64>(0, totalDocuments_ - 1));
  setLoading(false);
  co_return true;
}

QCoro::Task<std::optional<Document>> LibraryManager::getDocument(QString id) {
  const auto ticket = user_.ticket();
  begin();
  auto document = co_await endpoints_.getDocument(std::move(id));
  if (!ticket.current() || !succeeded(document)) co_return std::nullopt;
  replaceDocument(*document);
  setLoading(false);
  co_return std::optional<Document>(std::move(*document));
}

QCoro::Task<std::optional<Error>> LibraryManager::loadLibrary() {
  const auto ticket = user_.ticket();
  // Each call raises libraryLoads_. counts() then holds only while the user is the same and no
  // later loadLibrary() has started, so an older load returns nothing once a newer one runs.
  const quint64 load = ++libraryLoads_;
  const auto counts = [this, ticket, load] { return ticket.current() && load == libraryLoads_; };
  auto folders = co_await endpoints_.getFolders();
  if (!counts()) co_return std::nullopt;
  // Failures are returned, not published, so error() and isLoading() are never touched here.
  if (!folders) co_return std::optional<Error>(folders.error());
  QList<Document> documents;
  QSet<QString> listed;
  // Pages are requested in pageSize steps, most recently changed first. With a total of 45, the
  // offsets are 0, 20 and 40; the third page holds 5, the offset reaches 45 and the loop ends.
  qint64 offset = 0;
  while (true) {
    DocumentQueryParameters parameters;
    parameters.limit = pageSize;
    parameters.offset = offset;
    parameters.orderBy = DocumentQueryParameters::DocumentOrderBy::recent;
    auto page = co_await endpoints_.getDocuments(std::move(parameters));
    if (!counts()) co_return std::nullopt;
    if (!page) co_return std::optional<Error>(page.error());
    // A document changed meanwhile moves to the front and may come again on a later page.
    for (Document& document : page->documents) {
      if (listed.contains(document.id)) continue;
      listed.insert(document.id);
      documents.append(std::move(document));
    }
    // The offset advances by the page's raw size, skipped duplicates included, because it counts
    // server positions, not kept documents.
    offset += page->documents.size();
    // An empty page ends the loop even when the total claims more, so a total that shrinks
    // meanwhile cannot keep the loop going.
    if (page->documents.isEmpty() || offset >= page->pagination.total) break;
  }
  // Folders and library are published only after the last page, so a failure partway leaves both
  // as they were.
  setFolders(std::move(*folders));
  setLibrary(std::move(documents));
  co_return std::nullopt;
}

void LibraryManager::setDocuments(QList<Document> value) {
  publish(this, documents_, std::move(value), &LibraryManager::documentsChanged);
}

void LibraryManager::setFolders(QList<Folder> value) {
  publish(this, folders_, std::move(value), &LibraryManager::foldersChanged);
}

void LibraryManager::setLibrary(QList<Document> value) {
  publish(this, library_, std::move(value), &LibraryManager::libraryChanged);
}

void LibraryManager::setSelectedDocumentId(std::optional<QString> value) {
  publish(this, selectedDocumentId_, std::move(value), &LibraryManager::selectedDocumentIdChanged);
}

void LibraryManager::setLoading(bool value) {
  publish(this, isLoading_, value, &LibraryManager::isLoadingChanged);
}

void LibraryManager::setError(std::optional<QString> value) {
  publish(this, error_, std::move(value), &LibraryManager::errorChanged);
}

void LibraryManager::setTotalDocuments(qint64 value) {
  publish(this, totalDocuments_, value, &LibraryManager::totalDocumentsChanged);
}

void LibraryManager::setCurrentOffset(qint64 value) {
  publish(this, currentOffset_, value, &LibraryManager::currentOffsetChanged);
}

}  // namespace velto
