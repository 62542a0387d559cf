#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>

#include "data/JSONValue.h"

namespace velto {

struct CreateFolderRequest {
  QString name;
  QJsonObject toJson() const;
};

struct UpdateFolderRequest {
  QString name;
  QJsonObject toJson() const;
};

struct CreateDocumentRequest {
  ContentMap contentJson;
  std::optional<QString> folderId;
  QJsonObject toJson() const;
};

// A content update, a move, or both. With includeFolderId, folder_id is always written, and an
// absent folder goes as null: the document moves to the root.
struct UpdateDocumentRequest {
  std::optional<ContentMap> contentJson;
  std::optional<QString> folderId;
  bool includeFolderId = false;
  QJsonObject toJson() const;
};

// The query of the document list; it becomes query items, never JSON.
struct DocumentQueryParameters {
  enum class DocumentOrderBy { recent, name, created };

  std::optional<QString> folderId;
  std::optional<QString> search;
  std::optional<qint64> limit;
  std::optional<qint64> offset;
  std::optional<DocumentOrderBy> orderBy;

  // folder_id, search, limit, offset, order_by: each only when present.
  QList<std::pair<QString, QString>> queryItems() const;

  // The backend's words for the order (a table, not the enumerators' names: they go on the wire).
  static QString text(DocumentOrderBy orderBy);
};

}  // namespace velto
