#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "core/Error.h"
#include "data/LibraryEndpoints.h"
#include "data/LibraryRecords.h"
#include "data/LibraryRequests.h"
#include "service/UserScope.h"

namespace velto {

class AuthenticationManager;
class BackendAPIClient;

// The signed-in user's library in memory: the folders, the last document list loaded (with
// local changes applied), the selected document and the server's total. Operations never fail
// to their caller: they return nothing or false and keep the failure in failure(), its text in
// error(), which every operation clears as it starts. Everything is cleared when the user leaves.
//
// Beside the last list, which is what the workspace's library view shows (a folder, a search),
// library() holds every document of the user, for the prompt window's picker and the library
// context of a prompt: loadLibrary() loads it whole, and the operations here keep it in step.
class LibraryManager : public QObject {
  Q_OBJECT
  Q_PROPERTY(QList<velto::Document> documents READ documents NOTIFY documentsChanged)
  Q_PROPERTY(QList<velto::Folder> folders READ folders NOTIFY foldersChanged)
  Q_PROPERTY(QList<velto::Document> library READ library NOTIFY libraryChanged)
  Q_PROPERTY(std::optional<QString> selectedDocumentId READ selectedDocumentId NOTIFY
                 selectedDocumentIdChanged)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
  Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)
  Q_PROPERTY(qint64 totalDocuments READ totalDocuments NOTIFY totalDocumentsChanged)
  Q_PROPERTY(qint64 currentOffset READ currentOffset NOTIFY currentOffsetChanged)

 public:
  static constexpr qint64 pageSize = 20;

  LibraryManager(BackendAPIClient& backend, AuthenticationManager& account);

  const QList<Document>& documents() const { return documents_; }
  const QList<Folder>& folders() const { return folders_; }
  const QList<Document>& library() const { return library_; }
  const std::optional<QString>& selectedDocumentId() const { return selectedDocumentId_; }
  // A plain flag: the first of two overlapping operations to end clears it.
  bool isLoading() const { return isLoading_; }
  const std::optional<QString>& error() const { return error_; }
  // The failure behind error(), as a value: what went wrong, not only its text.
  const std::optional<Error>& failure() const { return failure_; }
  qint64 totalDocuments() const { return totalDocuments_; }
  qint64 currentOffset() const { return currentOffset_; }

  // Whether the list now holds what the backend answered (false: it failed, error() tells why,
  // or the user changed meanwhile); the list is kept as it was when the load fails.
  QCoro::Task<bool> loadFolders();
  QCoro::Task<std::optional<Folder>> createFolder(QString name);
  QCoro::Task<bool> renameFolder(QString id, QString name);
  // Documents of the folder that are loaded move to the root in place; nothing is reloaded.
  QCoro::Task<bool> deleteFolder(QString id);
  // Always the first page of pageSize documents; whether it was loaded, as loadFolders().
  QCoro::Task<bool> loadDocuments(std::optional<QString> folderId, std::optional<QString> search,
                                  DocumentQueryParameters::DocumentOrderBy orderBy);
  // The new document goes to the front of the list and becomes the selected one.
  QCoro::Task<std::optional<Document>> createDocument(ContentMap contentJson,
                                                      std::optional<QString> folderId);
  // Changes the content only; the folder stays.
  QCoro::Task<bool> updateDocument(QString id, ContentMap contentJson);
  // No folder: to the root of the library.
  QCoro::Task<bool> moveDocument(QString id, std::optional<QString> folderId);
  QCoro::Task<bool> deleteDocument(QString id);
  // Replaces the listed copy; a document that is not listed is not added.
  QCoro::Task<std::optional<Document>> getDocument(QString id);
  // Loads the folders and every page of documents (most recently changed first) into folders()
  // and library(). The last list, its total, error() and isLoading() stay as they are. Gives the
  // failure, or none: loaded, or the answer no longer counts (the user left, a later load
  // started), and nothing changed.
  QCoro::Task<std::optional<Error>> loadLibrary();

 signals:
  void documentsChanged(const QList<velto::Document>& documents);
  void foldersChanged(const QList<velto::Folder>& folders);
  void libraryChanged(const QList<velto::Document>& library);
  void selectedDocumentIdChanged(const std::optional<QString>& selectedDocumentId);
  void isLoadingChanged(bool isLoading);
  void errorChanged(const std::optional<QString>& error);
  void totalDocumentsChanged(qint64 totalDocuments);
  void currentOffsetChanged(qint64 currentOffset);

 private:
  void clear();
  void begin();
  void failed(const Error& error);
  // Publishes a failed answer as the error; true when the answer holds a value.
  template <typename T>
  bool succeeded(const Result<T>& answer) {
    if (!answer) failed(answer.error());
    return answer.has_value();
  }
  // In the last list and in the library, where it stands.
  void replaceDocument(const Document& document);

  void setDocuments(QList<Document> value);
  void setFolders(QList<Folder> value);
  void setLibrary(QList<Document> value);
  void setSelectedDocumentId(std::optional<QString> value);
  void setLoading(bool value);
  void setError(std::optional<QString> value);
  void setTotalDocuments(qint64 value);
  void setCurrentOffset(qint64 value);

  LibraryEndpoints endpoints_;
  QList<Document> documents_;
  QList<Folder> folders_;
  QList<Document> library_;
  quint64 libraryLoads_ = 0;
  std::optional<QString> selectedDocumentId_;
  bool isLoading_ = false;
  std::optional<QString> error_;
  std::optional<Error> failure_;
  qint64 totalDocuments_ = 0;
  qint64 currentOffset_ = 0;
  UserScope user_;
};

}  // namespace velto
