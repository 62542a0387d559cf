#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

#include "core/Result.h"
#include "data/LibraryRecords.h"
#include "data/LibraryRequests.h"

namespace velto {

class BackendAPIClient;

// The library's folders and documents on the backend, over the client's one request procedure.
// Every operation fails with the first failing step: token, identifier, transport, status,
// then the body.
class LibraryEndpoints {
 public:
  explicit LibraryEndpoints(BackendAPIClient& backend) : backend_(backend) {}

  QCoro::Task<Result<QList<Folder>>> getFolders();
  QCoro::Task<Result<Folder>> createFolder(QString name);
  QCoro::Task<Result<Folder>> updateFolder(QString id, QString name);
  QCoro::Task<Result<>> deleteFolder(QString id);

  // Without parameters the request has no query at all.
  QCoro::Task<Result<DocumentsData>> getDocuments(
      std::optional<DocumentQueryParameters> parameters);
  QCoro::Task<Result<Document>> createDocument(ContentMap contentJson,
                                               std::optional<QString> folderId);
  QCoro::Task<Result<Document>> getDocument(QString id);
  QCoro::Task<Result<Document>> updateDocument(QString id, std::optional<ContentMap> contentJson,
                                               std::optional<QString> folderId,
                                               bool includeFolderId);
  QCoro::Task<Result<>> deleteDocument(QString id);

 private:
  BackendAPIClient& backend_;
};

}  // namespace velto
