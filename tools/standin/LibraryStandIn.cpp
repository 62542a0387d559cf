/*
 * Keeps each user's folders and documents in memory and serves the REST endpoints over them. Each
 * handler takes the shared mutex and reaches the user's Library through users_, which creates an
 * empty one on first use. findFolder and findDocument return pointers into those vectors, valid
 * only while the lock is held and the vector is unchanged. Documents store only folder_id and are
 * named from their content; documentJson adds the folder's id and name to each reply. seed appends
 * seeded folders and documents with their defaults filled.
 */
#include "LibraryStandIn.h"

#include <QJsonArray>
#include <algorithm>

namespace velto::standin {
namespace {

constexpr qint64 kDefaultLimit = 20;
constexpr qint64 kMaxLimit = 100;
constexpr int kMaxNameDepth = 64;

// A document is named after its first text, as an editor would title it.
std::optional<QString> firstText(const QJsonValue& node, int depthLeft) {
  // The depth bound stops deeply nested content from recursing without end; each object level and
  // each array level uses one step.
  if (depthLeft == 0) return std::nullopt;
  if (node.isObject()) {
    const QJsonObject object = node.toObject();
    // simplified collapses inner whitespace and trims the ends, so {"content":[{"text":"  Hello
    // world "}]} names the document "Hello world". Longer names are cut at 80 characters.
    const QString text = object.value("text").toString().simplified();
    if (!text.isEmpty()) return text.left(80);
    // Only an object with no non-blank text descends into its content.
    return firstText(object.value("content"), depthLeft - 1);
  }
  // toArray of anything that is neither an object nor an array is empty, so strings, numbers and
  // null give nothing.
  for (const QJsonValue& child : node.toArray()) {
    if (auto text = firstText(child, depthLeft - 1)) return text;
  }
  return std::nullopt;
}

QString documentName(const QJsonObject& content) {
  return firstText(content, kMaxNameDepth).value_or(QStringLiteral("Untitled"));
}

std::optional<qint64> integerParam(const httplib::Request& req, const char* name, qint64 fallback) {
  if (!req.has_param(name)) return fallback;
  const std::string text = req.get_param_value(name);
  try {
    size_t used = 0;
    const long long value = std::stoll(text, &used);
    // Trailing characters reject the value: "12abc" gives nothing. Text that stoll cannot read, or
    // that overflows, also gives nothing through the caught exception.
    if (used != text.size()) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The folder name of a creation or rename, or nothing when it is not a non-empty text.
std::optional<QString> folderName(const std::optional<QJsonObject>& body) {
  if (!body) return std::nullopt;
  const QString name = body->value("name").toString().trimmed();
  if (name.isEmpty()) return std::nullopt;
  return name;
}

}  // namespace

QJsonObject* LibraryStandIn::findFolder(Library& library, const QString& id) {
  for (QJsonObject& folder : library.folders) {
    if (folder.value("id").toString() == id) return &folder;
  }
  return nullptr;
}

QJsonObject* LibraryStandIn::findDocument(Library& library, const QString& id) {
  for (QJsonObject& document : library.documents) {
    if (document.value("id").toString() == id) return &document;
  }
  return nullptr;
}

QJsonObject LibraryStandIn::documentJson(const Library& library,
                                         const QJsonObject& document) const {
  QJsonObject json = document;
  // A document with no folder_id, or with one that names a folder no longer in the list, gets
  // folder null.
  QJsonValue folder = QJsonValue::Null;
  const QString folderId = document.value("folder_id").toString();
  for (const QJsonObject& candidate : library.folders) {
    if (!folderId.isEmpty() && candidate.value("id").toString() == folderId) {
      folder = QJsonObject{{"id", folderId}, {"name", candidate.value("name")}};
    }
  }
  json.insert("folder", folder);
  return json;
}

void LibraryStandIn::installRoutes(const UserRoute& on) {
  on("GET", "/api/v1/folders",
     [this](const std::string& user, const httplib::Request&, httplib::Response& res) {
       std::lock_guard lock(mutex_);
       QJsonArray folders;
       for (const QJsonObject& folder : users_[user].folders)
         folders.append(folder);
       replyData(res, 200, "folders", folders);
     });

  on("POST", "/api/v1/folders",
     [this](const std::string& user, const httplib::Request& req, httplib::Response& res) {
       const auto name = folderName(objectBody(req));
       if (!name) {
         replyApiError(res, 400, "INVALID_REQUEST", "Folder name is required");
         return;
       }
       const QString now = timestampNow();
       const QJsonObject folder{{"id", newUuid()},   {"user_id", QString::fromStdString(user)},
                                {"name", *name},     {"created_at", now},
                                {"updated_at", now}, {"deleted_at", QJsonValue::Null}};
       std::lock_guard lock(mutex_);
       users_[user].folders.push_back(folder);
       // A new folder is answered with 201 and its full stored form.
       replyData(res, 201, "folder", folder);
     });

  on("PATCH", R"(/api/v1/folders/([^/]+))",
     [this](const std::string& user, const httplib::Request& req, httplib::Response& res) {
       const auto name = folderName(objectBody(req));
       if (!name) {
         replyApiError(res, 400, "INVALID_REQUEST", "Folder name is required");
         return;
       }
       std::lock_guard lock(mutex_);
       // req.matches[1] is the id captured by the route's pattern.
       QJsonObject* folder = findFolder(users_[user], QString::fromStdString(req.matches[1]));
       if (!folder) {
         replyApiError(res, 404, "NOT_FOUND", "Folder not found");
         return;
       }
       folder->insert("name", *name);
       folder->insert("updated_at", timestampNow());
       replyData(res, 200, "folder", *folder);
     });

  on("DELETE", R"(/api/v1/folders/([^/]+))",
     [this](const std::string& user, const httplib::Request& req, httplib::Response& res) {
       const QString id = QString::fromStdString(req.matches[1]);
       std::lock_guard lock(mutex_);
       Library& library = users_[user];
       if (!findFolder(library, id)) {
         replyApiError(res, 404, "NOT_FOUND", "Folder not found");
         return;
       }
       // The folder's documents are kept and unfiled: their folder_id becomes null.
       std::erase_if(library.folders,
                     [&](const QJsonObject& folder) { return folder.value("id") == id; });
       for (QJsonObject& document : library.documents) {
         if (document.value("folder_id") == id) document.insert("folder_id", QJsonValue::Null);
       }
       replyData(res, 200, "success", true);
     });

  on("GET", "/api/v1/documents",
     [this](const std::string& user, const httplib::Request& req, httplib::Response& res) {
       listDocuments(user, req, res);
     });

  on("POST", "/api/v1/documents",
     [this](const std::string& user, const httplib::Request& req, httplib::Response& res) {
       createDocument(user, req, res);
     });

  on("GET", R"(/api/v1/documents/([^/]+))",
     [this](const std::string& user, const httplib::Request& req, httplib::Response& res) {
       std::lock_guard lock(mutex_);
       Library& library = users_[user];
       const QJsonObject* document = findDocument(library, QString::fromStdString(req.matches[1]));
       if (!document) {
         replyApiError(res, 404, "NOT_FOUND", "Document not found");
         return;
       }
       replyData(res, 200, "document", documentJson(library, *document));
     });

  on("PATCH", R"(/api/v1/documents/([^/]+))",
     [this](const std::string& user, const httplib::Request& req, httplib::Response& res) {
       updateDocument(user, req, res);
     });

  on("DELETE", R"(/api/v1/documents/([^/]+))",
     [this](const std::string& user, const httplib::Request& req, httplib::Response& res) {
       const QString id = QString::fromStdString(req.matches[1]);
       std::lock_guard lock(mutex_);
       Library& library = users_[user];
       if (!findDocument(library, id)) {
         replyApiError(res, 404, "NOT_FOUND", "Document not found");
         return;
       }
       std::erase_if(library.documents,
                     [&](const QJsonObject& document) { return document.value("id") == id; });
       replyData(res, 200, "success", true);
     });
}

void LibraryStandIn::listDocuments(const std::string& user, const httplib::Request& req,
                                   httplib::Response& res) {
  const auto limit = integerParam(req, "limit", kDefaultLimit);
  const auto offset = integerParam(req, "offset", 0);
  const std::string orderBy =
      req.has_param("order_by") ? req.get_param_value("order_by") : "recent";
  // limit must lie in 1..100 and offset must be at least 0. A missing parameter takes its default;
  // unreadable text fails here.
  if (!limit || *limit < 1 || *limit > kMaxLimit || !offset || *offset < 0 ||
      (orderBy != "recent" && orderBy != "name" && orderBy != "created")) {
    replyApiError(res, 400, "INVALID_REQUEST", "Invalid query parameters");
    return;
  }
  // A folder_id parameter that is present but empty matches unfiled documents, because a null
  // folder_id reads as an empty string.
  const std::optional<QString> folderId =
      req.has_param("folder_id")
          ? std::optional(QString::fromStdString(req.get_param_value("folder_id")))
          : std::nullopt;
  // With no search parameter this is empty, and every name contains the empty string, so nothing
  // is filtered out.
  const QString search = QString::fromStdString(req.get_param_value("search"));

  std::lock_guard lock(mutex_);
  const Library& library = users_[user];
  // Newest first among equals.
  std::vector<QJsonObject> matching(library.documents.rbegin(), library.documents.rend());
  std::erase_if(matching, [&](const QJsonObject& document) {
    return (folderId && document.value("folder_id").toString() != *folderId) ||
           !document.value("name").toString().contains(search, Qt::CaseInsensitive);
  });
  const auto text = [](const QJsonObject& document, const char* key) {
    return document.value(key).toString();
  };
  // stable_sort keeps the reversed insertion order among ties. Timestamps compare as text, which
  // follows time for the fixed-width form timestampNow writes. "recent" sorts by updated_at and
  // "created" by created_at, both descending; "name" ascends, ignoring case.
  std::stable_sort(matching.begin(), matching.end(),
                   [&](const QJsonObject& a, const QJsonObject& b) {
                     if (orderBy == "name") {
                       return text(a, "name").compare(text(b, "name"), Qt::CaseInsensitive) < 0;
                     }
                     const char* key = orderBy == "recent" ? "updated_at" : "created_at";
                     return text(a, key) > text(b, key);
                   });
  QJsonArray page;
  // total counts every matching document, not just this page; an offset past them gives an empty
  // page.
  for (qint64 i = *offset; i < static_cast<qint64>(matching.size()) && i - *offset < *limit; ++i)
    page.append(documentJson(library, matching[static_cast<size_t>(i)]));
  replyJson(
      res, 200,
      {{"data", QJsonObject{{"documents", page},
                            {"pagination",
                             QJsonObject{{"limit", *limit},
                                         {"offset", *offset},
                                         {"total", static_cast<qint64>(matching.size())}}}}}});
}

void LibraryStandIn::createDocument(const std::string& user, const httplib::Request& req,
                                    httplib::Response& res) {
  const auto body = objectBody(req);
  const QJsonValue folderId = body ? body->value("folder_id") : QJsonValue();
  // folder_id may be absent, null or a string. Any other type, a missing content_json, or a body
  // that is not an object all get this same message.
  if (!body || !body->value("content_json").isObject() ||
      !(folderId.isUndefined() || folderId.isNull() || folderId.isString())) {
    replyApiError(res, 400, "INVALID_REQUEST", "content_json must be an object");
    return;
  }
  std::lock_guard lock(mutex_);
  Library& library = users_[user];
  // A string folder_id must name one of the user's folders; a null or absent one leaves the
  // document unfiled.
  if (folderId.isString() && !findFolder(library, folderId.toString())) {
    replyApiError(res, 400, "INVALID_REQUEST", "Folder not found");
    return;
  }
  const QJsonObject content = body->value("content_json").toObject();
  const QString now = timestampNow();
  const QJsonObject document{{"id", newUuid()},
                             {"user_id", QString::fromStdString(user)},
                             {"folder_id", folderId.isString() ? folderId : QJsonValue::Null},
                             {"content_json", content},
                             {"name", documentName(content)},
                             {"created_at", now},
                             {"updated_at", now},
                             {"deleted_at", QJsonValue::Null}};
  // Appended last, so among equal timestamps it lists first once the list is reversed.
  library.documents.push_back(document);
  replyData(res, 201, "document", documentJson(library, document));
}

void LibraryStandIn::updateDocument(const std::string& user, const httplib::Request& req,
                                    httplib::Response& res) {
  const auto body = objectBody(req);
  const QJsonValue folderId = body ? body->value("folder_id") : QJsonValue();
  const QJsonValue content = body ? body->value("content_json") : QJsonValue();
  // Absent fields are left as they are. folder_id null unfiles the document, and content_json,
  // when given, must be an object.
  if (!body || !(folderId.isUndefined() || folderId.isNull() || folderId.isString()) ||
      !(content.isUndefined() || content.isObject())) {
    replyApiError(res, 400, "INVALID_REQUEST", "Invalid document update");
    return;
  }
  std::lock_guard lock(mutex_);
  Library& library = users_[user];
  QJsonObject* document = findDocument(library, QString::fromStdString(req.matches[1]));
  // A missing document and an unknown folder share one 404.
  if (!document || (folderId.isString() && !findFolder(library, folderId.toString()))) {
    replyApiError(res, 404, "NOT_FOUND", "Document not found or folder not found");
    return;
  }
  if (!folderId.isUndefined()) document->insert("folder_id", folderId);
  if (content.isObject()) {
    document->insert("content_json", content);
    document->insert("name", documentName(content.toObject()));
  }
  // updated_at moves on every accepted update, even an empty object body, so the document rises in
  // the "recent" order.
  document->insert("updated_at", timestampNow());
  replyData(res, 200, "document", documentJson(library, *document));
}

void LibraryStandIn::seed(const std::string& userId, const QJsonObject& userSeed) {
  const QStringList times{"created_at", "updated_at"};
  auto folders = seedRecords(userId, userSeed, "folders", times);
  auto documents = seedRecords(userId, userSeed, "documents", times);
  for (QJsonObject& document : documents) {
    // A seeded "folder" object is dropped, because documentJson derives it from folder_id on every
    // reply.
    document.remove("folder");
    if (!document.contains("content_json")) document.insert("content_json", QJsonObject());
    // A name given in the seed is kept, even when it does not match the content.
    if (!document.contains("name")) {
      document.insert("name", documentName(document.value("content_json").toObject()));
    }
  }
  std::lock_guard lock(mutex_);
  Library& library = users_[userId];
  // Seeded items are appended after any already held, in seed order.
  library.folders.insert(library.folders.end(), folders.begin(), folders.end());
  library.documents.insert(library.documents.end(), documents.begin(), documents.end());
}

}  // namespace velto::standin
