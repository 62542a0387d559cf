/*
 * Builds the request bodies and the list query for the library endpoints. Folder bodies carry only
 * the name. Document bodies carry content_json as JSON built from the ContentMap, plus folder_id
 * under one of two rules. Query items appear only for parameters that are set, in a fixed order.
 */
#include "data/LibraryRequests.h"

#include "core/Json.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

QJsonValue contentObject(const ContentMap& contentJson) {
  return JSONValue(JSONValue::jsonDictionary(contentJson)).toJson();
}

}  // namespace

QJsonObject CreateFolderRequest::toJson() const {
  QJsonObject object;
  object.insert(u"name"_s, name);
  return object;
}

QJsonObject UpdateFolderRequest::toJson() const {
  QJsonObject object;
  object.insert(u"name"_s, name);
  return object;
}

QJsonObject CreateDocumentRequest::toJson() const {
  QJsonObject object;
  json::insertOptional(object, u"folder_id"_s, folderId);
  object.insert(u"content_json"_s, contentObject(contentJson));
  return object;
}

QJsonObject UpdateDocumentRequest::toJson() const {
  QJsonObject object;
  // With includeFolderId, the key is always present and null means the root; without it, the value
  // is left to insertOptional.
  if (includeFolderId) {
    object.insert(u"folder_id"_s, folderId ? QJsonValue(*folderId) : QJsonValue::Null);
  } else {
    json::insertOptional(object, u"folder_id"_s, folderId);
  }
  if (contentJson) {
    object.insert(u"content_json"_s, contentObject(*contentJson));
  }
  return object;
}

// For example, limit 20, offset 0 and order recent, with no folder or search, give the items
// limit=20, offset=0 and order_by=recent.
QList<std::pair<QString, QString>> DocumentQueryParameters::queryItems() const {
  QList<std::pair<QString, QString>> items;
  if (folderId) items.append({u"folder_id"_s, *folderId});
  if (search) items.append({u"search"_s, *search});
  if (limit) items.append({u"limit"_s, QString::number(*limit)});
  if (offset) items.append({u"offset"_s, QString::number(*offset)});
  if (orderBy) items.append({u"order_by"_s, text(*orderBy)});
  return items;
}

QString DocumentQueryParameters::text(DocumentOrderBy orderBy) {
  // The switch has no default, so a compiler can warn when an order is added; a value outside the
  // enumerators reaches Q_UNREACHABLE.
  switch (orderBy) {
    case DocumentOrderBy::recent:
      return u"recent"_s;
    case DocumentOrderBy::name:
      return u"name"_s;
    case DocumentOrderBy::created:
      return u"created"_s;
  }
  Q_UNREACHABLE();
  return {};
}

}  // namespace velto
