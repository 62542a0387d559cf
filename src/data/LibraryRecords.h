#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "core/Result.h"
#include "data/JSONValue.h"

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

// The response envelopes: every body is {"data": {...}}.
struct FoldersData {
  QList<Folder> folders;
  static Result<FoldersData> fromJson(const QJsonValue& value);
};

struct FoldersResponse {
  FoldersData data;
  static Result<FoldersResponse> fromJson(const QJsonValue& value);
};

struct FolderData {
  Folder folder;
  static Result<FolderData> fromJson(const QJsonValue& value);
};

struct FolderResponse {
  FolderData data;
  static Result<FolderResponse> fromJson(const QJsonValue& value);
};

struct DocumentsData {
  QList<Document> documents;
  DocumentPagination pagination;
  static Result<DocumentsData> fromJson(const QJsonValue& value);
};

struct DocumentsResponse {
  DocumentsData data;
  static Result<DocumentsResponse> fromJson(const QJsonValue& value);
};

struct DocumentData {
  Document document;
  static Result<DocumentData> fromJson(const QJsonValue& value);
};

struct DocumentResponse {
  DocumentData data;
  static Result<DocumentResponse> fromJson(const QJsonValue& value);
};

}  // namespace velto
