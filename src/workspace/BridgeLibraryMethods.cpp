// The library methods. The library manager never fails to its caller (nothing or false, its
// text kept in its error); the page gets a fixed text for each failure, never the manager's.
// After each change the page gets the reply, then the event with the same record.
#include <QJsonArray>
#include <QPointer>
#include <algorithm>

#include "core/Log.h"
#include "data/LibraryManager.h"
#include "service/BackendAPIError.h"
#include "service/TransportError.h"
#include "workspace/BridgeMethods.h"
#include "workspace/BridgeParams.h"
#include "workspace/LogLines.h"
#include "workspace/PageRecords.h"

using namespace Qt::StringLiterals;

namespace velto {

namespace {

using OrderBy = DocumentQueryParameters::DocumentOrderBy;

// The page size used when "limit" is missing or not an integer.
constexpr qint64 kDefaultDocumentLimit = 20;

// The reply for changes that return no record.
const QJsonValue kNull(QJsonValue::Null);

// The message names the method, e.g. "Invalid parameters for createFolder".
void replyInvalid(const BridgeCall& call, QLatin1StringView member) {
  call.replyError(u"INVALID_PARAMS"_s, u"Invalid parameters for "_s + member);
}

// Nullopt when there are no object params or the key holds no string.
std::optional<QString> stringMember(const BridgeCall& call, QStringView key) {
  const auto params = bridge::objectParams(call.params);
  return params ? bridge::readString(*params, key) : std::nullopt;
}

// Returns a pointer into the list, valid only until the manager changes it.
const Folder* findFolder(const QList<Folder>& folders, const QString& id) {
  const auto found = std::find_if(folders.cbegin(), folders.cend(),
                                  [&id](const Folder& folder) { return folder.id == id; });
  return found == folders.cend() ? nullptr : &*found;
}

// Same as findFolder: a pointer into the manager's current list, or null.
const Document* findDocument(const QList<Document>& documents, const QString& id) {
  const auto found = std::find_if(documents.cbegin(), documents.cend(),
                                  [&id](const Document& document) { return document.id == id; });
  return found == documents.cend() ? nullptr : &*found;
}

// Why a document could not be had: only the backend's "not found" is a missing document; a
// backend out of reach is said as such, anything else is a failed load.
void replyDocumentFailure(const BridgeCall& call, const std::optional<Error>& failure) {
  // Read from the manager after a failed fetch; with no failure recorded, the reply is
  // LOAD_FAILED.
  const BackendAPIError* backend = failure ? failure->as<BackendAPIError>() : nullptr;
  if (backend && backend->kind == BackendAPIError::Kind::notFound) {
    call.replyError(u"NOT_FOUND"_s, u"Document not found"_s);
  } else if (failure && failure->is<TransportError>()) {
    call.replyError(u"UNREACHABLE"_s, u"Velto can't reach the server."_s);
  } else {
    call.replyError(u"LOAD_FAILED"_s, u"Failed to load document"_s);
  }
}

// The comparison is exact: "name" and "created" pick their order; anything else, "Name" or a
// missing key included, gives recent.
OrderBy orderOf(const std::optional<QString>& text) {
  if (text == "name"_L1) return OrderBy::name;
  if (text == "created"_L1) return OrderBy::created;
  return OrderBy::recent;
}

// The reply with the record of the changed document as the manager now lists it, then its
// event; null and no event when the list no longer holds it (another folder is shown).
void replyListedDocument(const BridgeCall& call, const Document* document) {
  if (!document) {
    // The change succeeded, but the page gets null and no event goes out.
    call.reply(kNull);
    return;
  }
  const QJsonObject record = documentToDictionary(*document);
  call.reply(record);
  call.postEvent(u"DOCUMENT_UPDATED"_s, record);
}

}  // namespace

QCoro::Task<Result<>> BridgeMethods::handleLibraryGetFolders(BridgeCall call) {
  // Guards every read of the manager after the await: if this object is gone, the handler ends
  // without an answer.
  QPointer<BridgeMethods> self(this);
  LibraryManager& library = services_.library;
  // A failed load comes back as false, with the manager keeping the reason.
  const bool loaded = co_await library.loadFolders();
  if (!self) co_return Result<>();
  if (!loaded) {
    // Not the list as held: the page would show a failed load as an empty library.
    call.replyError(u"LOAD_FAILED"_s, u"Failed to load folders"_s);
    co_return Result<>();
  }
  QJsonArray folders;
  // The list as the manager holds it after the load.
  for (const Folder& folder : library.folders())
    folders.append(folderToDictionary(folder));
  call.reply(folders);
  co_return Result<>();
}

QCoro::Task<Result<>> BridgeMethods::handleLibraryCreateFolder(BridgeCall call) {
  std::optional<QString> name = stringMember(call, u"name");
  if (!name) {
    replyInvalid(call, "createFolder"_L1);
    co_return Result<>();
  }
  // The name is moved into the manager; the handler needs it no more.
  QString folderName = std::move(*name);
  const std::optional<Folder> created =
      co_await services_.library.createFolder(std::move(folderName));
  if (!created) {
    call.replyError(u"CREATE_FAILED"_s, u"Failed to create folder"_s);
    co_return Result<>();
  }
  // The same record goes out as the reply and as the event's payload.
  const QJsonObject record = folderToDictionary(*created);
  call.reply(record);
  call.postEvent(u"FOLDER_CREATED"_s, record);
  co_return Result<>();
}

QCoro::Task<Result<>> BridgeMethods::handleLibraryRenameFolder(BridgeCall call) {
  QPointer<BridgeMethods> self(this);
  const auto params = bridge::objectParams(call.params);
  const std::optional<QString> id = params ? bridge::readString(*params, u"id") : std::nullopt;
  std::optional<QString> name = params ? bridge::readString(*params, u"name") : std::nullopt;
  if (!id || !name) {
    replyInvalid(call, "renameFolder"_L1);
    co_return Result<>();
  }
  LibraryManager& library = services_.library;
  // A copy, not a move: the id is still needed to find the renamed folder.
  QString folderId = *id;
  QString folderName = std::move(*name);
  const bool renamed = co_await library.renameFolder(std::move(folderId), std::move(folderName));
  if (!self) co_return Result<>();
  if (!renamed) {
    call.replyError(u"UPDATE_FAILED"_s, u"Failed to rename folder"_s);
    co_return Result<>();
  }
  // The record is taken from the manager's list, not from the request, so the page sees the name
  // as stored.
  const Folder* folder = findFolder(library.folders(), *id);
  if (!folder) {
    // The folder is no longer listed: null and no event.
    call.reply(kNull);
    co_return Result<>();
  }
  const QJsonObject record = folderToDictionary(*folder);
  call.reply(record);
  call.postEvent(u"FOLDER_UPDATED"_s, record);
  co_return Result<>();
}

QCoro::Task<Result<>> BridgeMethods::handleLibraryDeleteFolder(BridgeCall call) {
  const std::optional<QString> id = stringMember(call, u"id");
  if (!id) {
    replyInvalid(call, "deleteFolder"_L1);
    co_return Result<>();
  }
  // A copy, so the id can go out as the event's payload afterwards.
  QString folderId = *id;
  const bool deleted = co_await services_.library.deleteFolder(std::move(folderId));
  if (!deleted) {
    call.replyError(u"DELETE_FAILED"_s, u"Failed to delete folder"_s);
    co_return Result<>();
  }
  call.reply(kNull);
  // The deletion event carries only the id string.
  call.postEvent(u"FOLDER_DELETED"_s, *id);
  co_return Result<>();
}

QCoro::Task<Result<>> BridgeMethods::handleLibraryGetDocuments(BridgeCall call) {
  QPointer<BridgeMethods> self(this);
  // Each key on its own; whatever is missing or of another type takes its default.
  std::optional<QString> folderId;
  std::optional<QString> search;
  // These defaults hold when "params" is absent or not an object.
  qint64 limit = kDefaultDocumentLimit;
  qint64 offset = 0;
  OrderBy order = OrderBy::recent;
  if (const auto params = bridge::objectParams(call.params)) {
    folderId = bridge::readString(*params, u"folderId");
    search = bridge::readString(*params, u"search");
    // limit and offset never reach the manager; only the page record is built from them.
    limit = bridge::readInteger(*params, u"limit").value_or(kDefaultDocumentLimit);
    offset = bridge::readInteger(*params, u"offset").value_or(0);
    order = orderOf(bridge::readString(*params, u"orderBy"));
  }
  LibraryManager& library = services_.library;
  // The manager loads its first page whatever was asked; the page gets back what it asked for.
  const bool loaded = co_await library.loadDocuments(std::move(folderId), std::move(search), order);
  if (!self) co_return Result<>();
  if (!loaded) {
    call.replyError(u"LOAD_FAILED"_s, u"Failed to load documents"_s);
    co_return Result<>();
  }
  // The total comes from the manager, not from the number of documents held.
  call.reply(documentPageRecord(library.documents(), limit, offset, library.totalDocuments()));
  co_return Result<>();
}

QCoro::Task<Result<>> BridgeMethods::handleLibraryGetDocument(BridgeCall call) {
  QPointer<BridgeMethods> self(this);
  std::optional<QString> id = stringMember(call, u"id");
  if (!id) {
    replyInvalid(call, "getDocument"_L1);
    co_return Result<>();
  }
  LibraryManager& library = services_.library;
  // The id is not needed after the fetch, so it is moved.
  QString documentId = std::move(*id);
  const std::optional<Document> document = co_await library.getDocument(std::move(documentId));
  if (!self) co_return Result<>();
  if (!document) {
    // The reason is read from the manager after the await, so it is the reason for this fetch.
    replyDocumentFailure(call, library.failure());
    co_return Result<>();
  }
  call.reply(documentToDictionary(*document));
  co_return Result<>();
}

QCoro::Task<Result<>> BridgeMethods::handleLibraryCreateDocument(BridgeCall call) {
  const auto params = bridge::objectParams(call.params);
  // contentJson must be a JSON object; any other type makes the parameters invalid.
  std::optional<QJsonObject> content =
      params ? bridge::readObject(*params, u"contentJson") : std::nullopt;
  if (!content) {
    replyInvalid(call, "createDocument"_L1);
    co_return Result<>();
  }
  // A folder id that is no string (absent, null, a number) puts the document at the root.
  std::optional<QString> folderId = bridge::readString(*params, u"folderId");
  // The content is moved into the manager's content type.
  ContentMap contentJson = std::move(*content);
  const std::optional<Document> created =
      co_await services_.library.createDocument(std::move(contentJson), std::move(folderId));
  if (!created) {
    call.replyError(u"CREATE_FAILED"_s, u"Failed to create document"_s);
    co_return Result<>();
  }
  const QJsonObject record = documentToDictionary(*created);
  call.reply(record);
  call.postEvent(u"DOCUMENT_CREATED"_s, record);
  co_return Result<>();
}

QCoro::Task<Result<>> BridgeMethods::handleLibraryUpdateDocument(BridgeCall call) {
  QPointer<BridgeMethods> self(this);
  const auto params = bridge::objectParams(call.params);
  const std::optional<QString> id = params ? bridge::readString(*params, u"id") : std::nullopt;
  std::optional<QJsonObject> content =
      params ? bridge::readObject(*params, u"contentJson") : std::nullopt;
  if (!id || !content) {
    replyInvalid(call, "updateDocument"_L1);
    co_return Result<>();
  }
  LibraryManager& library = services_.library;
  // A copy: the id is needed again to find the updated document in the list.
  QString documentId = *id;
  ContentMap contentJson = std::move(*content);
  const bool updated =
      co_await library.updateDocument(std::move(documentId), std::move(contentJson));
  if (!self) co_return Result<>();
  if (!updated) {
    call.replyError(u"UPDATE_FAILED"_s, u"Failed to update document"_s);
    co_return Result<>();
  }
  // The reply and event come from the listed record, or null with no event when the shown list no
  // longer holds it.
  replyListedDocument(call, findDocument(library.documents(), *id));
  co_return Result<>();
}

QCoro::Task<Result<>> BridgeMethods::handleLibraryMoveDocument(BridgeCall call) {
  QPointer<BridgeMethods> self(this);
  Log::write(workspace_log::moveCalled());
  Log::write(workspace_log::moveParams(bridge::describe(call.params)));
  const auto params = bridge::objectParams(call.params);
  const std::optional<QString> id = params ? bridge::readString(*params, u"id") : std::nullopt;
  if (!id) {
    Log::write(workspace_log::moveParamsInvalid());
    replyInvalid(call, "moveDocument"_L1);
    co_return Result<>();
  }
  Log::write(workspace_log::moveDocumentId(*id));
  // A missing key reads as undefined, a JSON null as null; both mean the root, and they differ
  // only in the log.
  const QJsonValue folderValue = params->value(u"folderId");
  const std::optional<QJsonValue> given =
      folderValue.isUndefined() ? std::nullopt : std::optional<QJsonValue>(folderValue);
  Log::write(workspace_log::moveFolderValue(bridge::describe(given)));
  std::optional<QString> target;
  // No target folder: the document moves to the root.
  if (!given || given->isNull()) {
    Log::write(workspace_log::moveToRoot());
  } else {
    // A folder id of another type also means the root.
    if (given->isString()) target = given->toString();
    Log::write(workspace_log::moveFolderParsed(bridge::describe(target)));
  }
  // The id and target are logged once more, just before the manager is called.
  Log::write(workspace_log::moveCalling(*id, bridge::describe(target)));

  LibraryManager& library = services_.library;
  QString documentId = *id;
  // A nullopt target is the root.
  const bool moved = co_await library.moveDocument(std::move(documentId), std::move(target));
  if (!self) co_return Result<>();
  if (!moved) {
    Log::write(workspace_log::moveFailed());
    call.replyError(u"UPDATE_FAILED"_s, u"Failed to move document"_s);
    // The completion line is logged on both the failure and the success path.
    Log::write(workspace_log::moveCompleted());
    co_return Result<>();
  }
  Log::write(workspace_log::moveSucceeded());
  const Document* document = findDocument(library.documents(), *id);
  if (document) {
    Log::write(workspace_log::movedDocumentFolder(bridge::describe(document->folderId)));
  } else {
    Log::write(workspace_log::movedDocumentNotListed());
  }
  // The document may have left the shown folder, so the page may get null and no event.
  replyListedDocument(call, document);
  Log::write(workspace_log::moveCompleted());
  co_return Result<>();
}

QCoro::Task<Result<>> BridgeMethods::handleLibraryDeleteDocument(BridgeCall call) {
  const std::optional<QString> id = stringMember(call, u"id");
  if (!id) {
    replyInvalid(call, "deleteDocument"_L1);
    co_return Result<>();
  }
  // A copy, so the id can go out as the event's payload.
  QString documentId = *id;
  const bool deleted = co_await services_.library.deleteDocument(std::move(documentId));
  if (!deleted) {
    call.replyError(u"DELETE_FAILED"_s, u"Failed to delete document"_s);
    co_return Result<>();
  }
  call.reply(kNull);
  // As with folders, the deletion event carries only the id.
  call.postEvent(u"DOCUMENT_DELETED"_s, *id);
  co_return Result<>();
}

}  // namespace velto
