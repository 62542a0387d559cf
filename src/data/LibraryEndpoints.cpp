/*
 * Performs the folder and document calls of the library backend. Each call builds a BackendRequest
 * from a method, a path with any id or query items, and an optional JSON body, then awaits the
 * client's send. The reply is then either decoded from its envelope using that call's status table
 * or, for deletes, only checked against it. Document calls pass an unbounded body depth. Decoding
 * failures are returned unchanged.
 */
#include "data/LibraryEndpoints.h"

#include <limits>

#include "service/BackendAPIClient.h"
#include "service/StatusTable.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

// A document's content is limited on its own (JSONValue), so the body around it is parsed to
// whatever depth Qt's parser allows (1024).
constexpr int kDocumentBodyDepth = std::numeric_limits<int>::max();

// Used as the not-found message by both folder update and folder delete.
const QString kFolderNotFound = u"Folder not found or access denied"_s;
const QString kDocumentNotFound = u"Document not found or access denied"_s;

// One table per call: the create calls set success to 201, the others leave it at StatusTable's
// default. Some set invalidRequestOn400 or a notFound message, and each gives its own fallback
// text for server errors.
const StatusTable kGetFolders{.serverErrorFallback = u"Failed to retrieve folders"_s};
const StatusTable kCreateFolder{.success = 201,
                                .invalidRequestOn400 = true,
                                .serverErrorFallback = u"Failed to create folder"_s};
const StatusTable kUpdateFolder{.invalidRequestOn400 = true,
                                .notFound = kFolderNotFound,
                                .serverErrorFallback = u"Failed to update folder"_s};
const StatusTable kDeleteFolder{.notFound = kFolderNotFound,
                                .serverErrorFallback = u"Failed to delete folder"_s};
const StatusTable kGetDocuments{.invalidRequestOn400 = true,
                                .serverErrorFallback = u"Failed to retrieve documents"_s};
const StatusTable kCreateDocument{.success = 201,
                                  .invalidRequestOn400 = true,
                                  .serverErrorFallback = u"Failed to create document"_s};
const StatusTable kGetDocument{.notFound = kDocumentNotFound,
                               .serverErrorFallback = u"Failed to retrieve document"_s};
// The not-found message also names the folder, since the request body can carry a folder id.
const StatusTable kUpdateDocument{.invalidRequestOn400 = true,
                                  .notFound = u"Document not found or folder not found"_s,
                                  .serverErrorFallback = u"Failed to update document"_s};
const StatusTable kDeleteDocument{.notFound = kDocumentNotFound,
                                  .serverErrorFallback = u"Failed to delete document"_s};

// The body defaults to none, so GET and DELETE requests pass only a method and a path.
BackendRequest makeRequest(QByteArray method, ApiPath path,
                           std::optional<QJsonObject> body = std::nullopt) {
  return BackendRequest{std::move(method), std::move(path), std::move(body)};
}

ApiPath folderPath(const QString& id) {
  return std::move(ApiPath(u"/folders/"_s).id(id));
}

ApiPath documentPath(const QString& id) {
  return std::move(ApiPath(u"/documents/"_s).id(id));
}

// No parameters gives a bare /documents; otherwise each query item is added in the order
// queryItems returns them.
ApiPath documentsPath(const std::optional<DocumentQueryParameters>& parameters) {
  ApiPath path(u"/documents"_s);
  if (parameters) {
    for (const auto& [name, value] : parameters->queryItems())
      path.query(name, value);
  }
  return path;
}

}  // namespace

// Only the folder list is returned; the envelope around it is dropped.
QCoro::Task<Result<QList<Folder>>> LibraryEndpoints::getFolders() {
  BackendRequest request = makeRequest("GET"_ba, ApiPath(u"/folders"_s));
  const auto response = co_await backend_.send(std::move(request));
  auto decoded = decodeResponse<FoldersResponse>(response, kGetFolders);
  if (!decoded) co_return fail(decoded.error());
  co_return std::move(decoded->data.folders);
}

QCoro::Task<Result<Folder>> LibraryEndpoints::createFolder(QString name) {
  // The body is the folder name as CreateFolderRequest serializes it.
  BackendRequest request =
      makeRequest("POST"_ba, ApiPath(u"/folders"_s), CreateFolderRequest{name}.toJson());
  const auto response = co_await backend_.send(std::move(request));
  auto decoded = decodeResponse<FolderResponse>(response, kCreateFolder);
  if (!decoded) co_return fail(decoded.error());
  co_return std::move(decoded->data.folder);
}

// PATCH to /folders/<id> with the new name; a 404 yields kUpdateFolder's not-found message.
QCoro::Task<Result<Folder>> LibraryEndpoints::updateFolder(QString id, QString name) {
  BackendRequest request =
      makeRequest("PATCH"_ba, folderPath(id), UpdateFolderRequest{name}.toJson());
  const auto response = co_await backend_.send(std::move(request));
  auto decoded = decodeResponse<FolderResponse>(response, kUpdateFolder);
  if (!decoded) co_return fail(decoded.error());
  co_return std::move(decoded->data.folder);
}

QCoro::Task<Result<>> LibraryEndpoints::deleteFolder(QString id) {
  BackendRequest request = makeRequest("DELETE"_ba, folderPath(id));
  const auto response = co_await backend_.send(std::move(request));
  // No body is decoded: the result carries only success or the status table's error.
  co_return checkResponse(response, kDeleteFolder);
}

// Returns the whole data object, not one field of it as the folder calls do.
QCoro::Task<Result<DocumentsData>> LibraryEndpoints::getDocuments(
    std::optional<DocumentQueryParameters> parameters) {
  BackendRequest request = makeRequest("GET"_ba, documentsPath(parameters));
  const auto response = co_await backend_.send(std::move(request));
  // Every document call passes kDocumentBodyDepth, so the envelope around the content is never
  // refused for its depth.
  auto decoded = decodeResponse<DocumentsResponse>(response, kGetDocuments, kDocumentBodyDepth);
  if (!decoded) co_return fail(decoded.error());
  co_return std::move(decoded->data);
}

// The content map and the folder id are moved into the request body and not used after.
QCoro::Task<Result<Document>> LibraryEndpoints::createDocument(ContentMap contentJson,
                                                               std::optional<QString> folderId) {
  const CreateDocumentRequest body{std::move(contentJson), std::move(folderId)};
  BackendRequest request = makeRequest("POST"_ba, ApiPath(u"/documents"_s), body.toJson());
  const auto response = co_await backend_.send(std::move(request));
  auto decoded = decodeResponse<DocumentResponse>(response, kCreateDocument, kDocumentBodyDepth);
  if (!decoded) co_return fail(decoded.error());
  co_return std::move(decoded->data.document);
}

QCoro::Task<Result<Document>> LibraryEndpoints::getDocument(QString id) {
  BackendRequest request = makeRequest("GET"_ba, documentPath(id));
  const auto response = co_await backend_.send(std::move(request));
  auto decoded = decodeResponse<DocumentResponse>(response, kGetDocument, kDocumentBodyDepth);
  if (!decoded) co_return fail(decoded.error());
  co_return std::move(decoded->data.document);
}

// folderId and includeFolderId are both handed to UpdateDocumentRequest, which decides from them
// what the body says about the folder; an empty contentJson is passed on as it is.
QCoro::Task<Result<Document>> LibraryEndpoints::updateDocument(
    QString id, std::optional<ContentMap> contentJson, std::optional<QString> folderId,
    bool includeFolderId) {
  const UpdateDocumentRequest body{std::move(contentJson), std::move(folderId), includeFolderId};
  BackendRequest request = makeRequest("PATCH"_ba, documentPath(id), body.toJson());
  const auto response = co_await backend_.send(std::move(request));
  auto decoded = decodeResponse<DocumentResponse>(response, kUpdateDocument, kDocumentBodyDepth);
  if (!decoded) co_return fail(decoded.error());
  co_return std::move(decoded->data.document);
}

// Same shape as deleteFolder: a DELETE to /documents/<id>, with the status checked against
// kDeleteDocument.
QCoro::Task<Result<>> LibraryEndpoints::deleteDocument(QString id) {
  BackendRequest request = makeRequest("DELETE"_ba, documentPath(id));
  const auto response = co_await backend_.send(std::move(request));
  co_return checkResponse(response, kDeleteDocument);
}

}  // namespace velto
