/*
 * Converts the library records between the server's JSON, with keys such as user_id and folder_id,
 * and the structs. Each fromJson reads every field through one json::ObjectReader, and its
 * finish() chooses between the built record and the reader's failure. The response payloads read
 * their lists and nested records through the same reader. Each toJson writes the same keys back,
 * with optional ones going through insertOptional.
 */
#include "data/LibraryRecords.h"

#include "core/Json.h"

namespace velto {

using namespace Qt::StringLiterals;

// All six fields are read before finish(), so a bad field does not stop the reading of the rest.
Result<Folder> Folder::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  Folder folder{
      .id = reader.required<QString>(u"id"_s),
      .userId = reader.required<QString>(u"user_id"_s),
      .name = reader.required<QString>(u"name"_s),
      .createdAt = reader.required<QString>(u"created_at"_s),
      .updatedAt = reader.required<QString>(u"updated_at"_s),
      .deletedAt = reader.optional<QString>(u"deleted_at"_s),
  };
  return reader.finish(std::move(folder));
}

QJsonObject Folder::toJson() const {
  QJsonObject object;
  object.insert(u"id"_s, id);
  object.insert(u"user_id"_s, userId);
  object.insert(u"name"_s, name);
  object.insert(u"created_at"_s, createdAt);
  object.insert(u"updated_at"_s, updatedAt);
  json::insertOptional(object, u"deleted_at"_s, deletedAt);
  return object;
}

Result<FolderInfo> FolderInfo::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  FolderInfo info{.id = reader.required<QString>(u"id"_s),
                  .name = reader.required<QString>(u"name"_s)};
  return reader.finish(std::move(info));
}

QJsonObject FolderInfo::toJson() const {
  QJsonObject object;
  object.insert(u"id"_s, id);
  object.insert(u"name"_s, name);
  return object;
}

// contentJson starts empty and is filled only after the reader's fields have been checked.
Result<Document> Document::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  Document document{
      .id = reader.required<QString>(u"id"_s),
      .userId = reader.required<QString>(u"user_id"_s),
      .folderId = reader.optional<QString>(u"folder_id"_s),
      .contentJson = {},
      .name = reader.required<QString>(u"name"_s),
      .createdAt = reader.required<QString>(u"created_at"_s),
      .updatedAt = reader.required<QString>(u"updated_at"_s),
      .deletedAt = reader.optional<QString>(u"deleted_at"_s),
      .folder = reader.optional<FolderInfo>(u"folder"_s),
  };
  // When any field failed, finish() returns the reader's failure, and content_json is never
  // decoded.
  if (reader.failed()) {
    return reader.finish(std::move(document));
  }
  // The body is decoded apart from the reader, so an undecodable or non-object content_json leaves
  // the map empty instead of failing the document.
  const auto content = JSONValue::fromJson(reader.object().value(u"content_json"_s));
  if (content) {
    if (const auto* object = std::get_if<JSONValue::Object>(&content->value())) {
      document.contentJson = JSONValue::anyDictionary(*object);
    }
  }
  // Returned directly, without finish(), because the reader is known not to have failed.
  return document;
}

QJsonObject Document::toJson() const {
  QJsonObject object;
  object.insert(u"id"_s, id);
  object.insert(u"user_id"_s, userId);
  json::insertOptional(object, u"folder_id"_s, folderId);
  object.insert(u"name"_s, name);
  object.insert(u"created_at"_s, createdAt);
  object.insert(u"updated_at"_s, updatedAt);
  json::insertOptional(object, u"deleted_at"_s, deletedAt);
  json::insertOptional(object, u"folder"_s, folder);
  // content_json is always written, even when the map is empty.
  object.insert(u"content_json"_s, JSONValue(JSONValue::jsonDictionary(contentJson)).toJson());
  return object;
}

Result<DocumentPagination> DocumentPagination::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  DocumentPagination pagination{.limit = reader.required<qint64>(u"limit"_s),
                                .offset = reader.required<qint64>(u"offset"_s),
                                .total = reader.required<qint64>(u"total"_s)};
  return reader.finish(pagination);
}

Result<FoldersData> FoldersData::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  FoldersData data{.folders = reader.required<QList<Folder>>(u"folders"_s)};
  return reader.finish(std::move(data));
}

Result<FolderData> FolderData::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  FolderData data{.folder = reader.required<Folder>(u"folder"_s)};
  return reader.finish(std::move(data));
}

// Both documents and pagination are required, so a body without pagination fails the whole page.
Result<DocumentsData> DocumentsData::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  DocumentsData data{
      .documents = reader.required<QList<Document>>(u"documents"_s),
      .pagination = reader.required<DocumentPagination>(u"pagination"_s),
  };
  return reader.finish(std::move(data));
}

Result<DocumentData> DocumentData::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  DocumentData data{.document = reader.required<Document>(u"document"_s)};
  return reader.finish(std::move(data));
}

}  // namespace velto
