#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "core/Result.h"
#include "data/JSONValue.h"
#include "service/ResponseEnvelope.h"

namespace velto {

// The library records of the backend. Timestamps stay the server's text; nothing parses them.
struct Folder {
  QString id;
  QString userId;
  QString name;
  QString createdAt;
  QString updatedAt;
  std::optional<QString> deletedAt;

  static Result<Folder> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
  bool operator==(const Folder&) const = default;
};

// The summary of its folder that the server embeds in a document.
struct FolderInfo {
  QString id;
  QString name;

  static Result<FolderInfo> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
  bool operator==(const FolderInfo&) const = default;
};

struct Document {
  QString id;
  QString userId;
  std::optional<QString> folderId;  // absent: at the root of the library
  ContentMap contentJson;
  QString name;
  QString createdAt;
  QString updatedAt;
  std::optional<QString> deletedAt;
  std::optional<FolderInfo> folder;

  // The body never fails the document: missing, undecodable, too deep or not an object, it
  // reads as an empty map.
  static Result<Document> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
  bool operator==(const Document&) const = default;
};

struct DocumentPagination {
  qint64 limit = 0;
  qint64 offset = 0;
  qint64 total = 0;

  static Result<DocumentPagination> fromJson(const QJsonValue& value);
  bool operator==(const DocumentPagination&) const = default;
};

// The payloads of the responses, each in its envelope ({"data": {...}}).
struct FoldersData {
  QList<Folder> folders;
  static Result<FoldersData> fromJson(const QJsonValue& value);
};

using FoldersResponse = ResponseEnvelope<FoldersData>;

struct FolderData {
  Folder folder;
  static Result<FolderData> fromJson(const QJsonValue& value);
};

using FolderResponse = ResponseEnvelope<FolderData>;

struct DocumentsData {
  QList<Document> documents;
  DocumentPagination pagination;
  static Result<DocumentsData> fromJson(const QJsonValue& value);
};

using DocumentsResponse = ResponseEnvelope<DocumentsData>;

struct DocumentData {
  Document document;
  static Result<DocumentData> fromJson(const QJsonValue& value);
};

using DocumentResponse = ResponseEnvelope<DocumentData>;

}  // namespace velto
