#include <QJsonArray>

#include "DataFixture.h"
#include "TestSupport.h"
#include "core/Json.h"
#include "data/LibraryEndpoints.h"
#include "service/BackendAPIError.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using test::errorBody;
using test::outcome;
using test::ScriptedResponse;
using OrderBy = DocumentQueryParameters::DocumentOrderBy;

const std::string kLibrary = R"(
  "folders":[{"id":"folder-1","name":"Drafts"}],
  "documents":[{"id":"doc-1","folder_id":"folder-1","name":"Plan",
                "content_json":{"type":"doc","content":[{"type":"text","text":"Plan"}]}}])";

enum class Operation {
  getFolders,
  createFolder,
  updateFolder,
  deleteFolder,
  getDocuments,
  createDocument,
  getDocument,
  updateDocument,
  deleteDocument,
};

class LibraryEndpointsTest : public test::DataFixture {
 protected:
  void SetUp() override {
    launchSignedIn(kLibrary);
    endpoints = std::make_unique<LibraryEndpoints>(*backend);
  }

  // Runs one operation on the seeded records; the outcome's description, or "success".
  QString run(Operation operation) {
    switch (operation) {
      case Operation::getFolders:
        return outcome(test::await(endpoints->getFolders()));
      case Operation::createFolder:
        return outcome(test::await(endpoints->createFolder(u"Ideas"_s)));
      case Operation::updateFolder:
        return outcome(test::await(endpoints->updateFolder(u"folder-1"_s, u"Old drafts"_s)));
      case Operation::deleteFolder:
        return outcome(test::await(endpoints->deleteFolder(u"folder-1"_s)));
      case Operation::getDocuments:
        return outcome(test::await(endpoints->getDocuments(std::nullopt)));
      case Operation::createDocument:
        return outcome(test::await(endpoints->createDocument({}, std::nullopt)));
      case Operation::getDocument:
        return outcome(test::await(endpoints->getDocument(u"doc-1"_s)));
      case Operation::updateDocument:
        return outcome(
            test::await(endpoints->updateDocument(u"doc-1"_s, std::nullopt, std::nullopt, true)));
      case Operation::deleteDocument:
        return outcome(test::await(endpoints->deleteDocument(u"doc-1"_s)));
    }
    return {};
  }

  std::unique_ptr<LibraryEndpoints> endpoints;
};

TEST_F(LibraryEndpointsTest, SendsEachOperationAsTheBackendExpects) {
  struct Case {
    std::function<QString()> operation;
    const char* method;
    const char* target;
    const char* body;  // nothing: no body and no Content-Type
  };
  const auto done = [](const auto& result) { return outcome(result); };
  DocumentQueryParameters search;
  search.search = u"c++ & notes"_s;
  search.limit = 20;
  search.offset = 0;
  search.orderBy = OrderBy::name;
  const Case cases[] = {
      {[&] { return done(test::await(endpoints->getFolders())); }, "GET", "/api/v1/folders",
       nullptr},
      {[&] { return done(test::await(endpoints->createFolder(u"Ideas"_s))); }, "POST",
       "/api/v1/folders", R"({"name":"Ideas"})"},
      {[&] { return done(test::await(endpoints->updateFolder(u"folder-1"_s, u"Old"_s))); }, "PATCH",
       "/api/v1/folders/folder-1", R"({"name":"Old"})"},
      {[&] { return done(test::await(endpoints->getDocuments(std::nullopt))); }, "GET",
       "/api/v1/documents", nullptr},
      {[&] { return done(test::await(endpoints->getDocuments(search))); }, "GET",
       "/api/v1/documents?search=c%2B%2B%20%26%20notes&limit=20&offset=0&order_by=name", nullptr},
      {[&] {
         return done(test::await(
             endpoints->createDocument(test::jsonObject(R"({"type":"doc"})"), u"folder-1"_s)));
       },
       "POST", "/api/v1/documents", R"({"content_json":{"type":"doc"},"folder_id":"folder-1"})"},
      {[&] { return done(test::await(endpoints->getDocument(u"doc-1"_s))); }, "GET",
       "/api/v1/documents/doc-1", nullptr},
      {[&] {
         return done(test::await(endpoints->updateDocument(
             u"doc-1"_s, test::jsonObject(R"({"type":"doc"})"), std::nullopt, false)));
       },
       "PATCH", "/api/v1/documents/doc-1", R"({"content_json":{"type":"doc"}})"},
      {[&] {
         return done(
             test::await(endpoints->updateDocument(u"doc-1"_s, std::nullopt, std::nullopt, true)));
       },
       "PATCH", "/api/v1/documents/doc-1", R"({"folder_id":null})"},
      {[&] { return done(test::await(endpoints->deleteDocument(u"doc-1"_s))); }, "DELETE",
       "/api/v1/documents/doc-1", nullptr},
      {[&] { return done(test::await(endpoints->deleteFolder(u"folder-1"_s))); }, "DELETE",
       "/api/v1/folders/folder-1", nullptr},
  };
  for (const Case& c : cases) {
    standIn.clearRequests();
    EXPECT_EQ(c.operation(), u"success"_s) << c.method << ' ' << c.target;
    const auto requests = standIn.requests();
    ASSERT_EQ(requests.size(), 1u) << c.target;
    const auto& request = requests.front();
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.target, c.target);
    EXPECT_TRUE(request.header("Authorization").value_or("").starts_with("Bearer ey")) << c.target;
    if (c.body) {
      EXPECT_EQ(request.header("Content-Type"), "application/json") << c.target;
      EXPECT_EQ(test::jsonObject(request.body), test::jsonObject(c.body)) << c.target;
    } else {
      EXPECT_EQ(request.header("Content-Type"), std::nullopt) << c.target;
      EXPECT_EQ(request.body, "") << c.target;
    }
  }
}

TEST_F(LibraryEndpointsTest, ReturnsTheBackendsRecords) {
  auto created = test::await(endpoints->createDocument(
      test::jsonObject(R"({"type":"doc","content":[{"type":"text","text":"Hello"}]})"),
      u"folder-1"_s));
  ASSERT_TRUE(created) << outcome(created).toStdString();
  EXPECT_EQ(created->name, u"Hello"_s);
  EXPECT_EQ(created->folder, (FolderInfo{u"folder-1"_s, u"Drafts"_s}));

  DocumentQueryParameters inFolder;
  inFolder.folderId = u"folder-1"_s;
  inFolder.orderBy = OrderBy::recent;
  auto page = test::await(endpoints->getDocuments(inFolder));
  ASSERT_TRUE(page);
  ASSERT_EQ(page->documents.size(), 2);
  EXPECT_EQ(page->documents[0].id, created->id) << "most recent first";
  EXPECT_EQ(page->pagination.total, 2);

  auto moved = test::await(endpoints->updateDocument(u"doc-1"_s, std::nullopt, std::nullopt, true));
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->folderId, std::nullopt);
  EXPECT_EQ(moved->folder, std::nullopt);
  EXPECT_EQ(moved->contentJson.value(u"type"_s), u"doc"_s) << "a move keeps the content";
}

TEST_F(LibraryEndpointsTest, MapsStatusesByTheOperationsTables) {
  struct Case {
    Operation operation;
    ScriptedResponse response;
    const char* expected;
  };
  const char* plainText = "text/plain";
  const Case cases[] = {
      {Operation::createFolder,
       {.status = 200, .body = R"({"data":{}})"},
       "Unexpected server response (status code: 200)"},
      {Operation::createDocument, {.status = 200}, "Unexpected server response (status code: 200)"},
      {Operation::deleteDocument, {.status = 204}, "Unexpected server response (status code: 204)"},
      {Operation::deleteFolder,
       {.status = 200, .body = "gone", .contentType = plainText},
       "success"},
      {Operation::getFolders, {.status = 404}, "Unexpected server response (status code: 404)"},
      {Operation::createFolder, {.status = 404}, "Unexpected server response (status code: 404)"},
      {Operation::getDocuments, {.status = 404}, "Unexpected server response (status code: 404)"},
      {Operation::createDocument, {.status = 404}, "Unexpected server response (status code: 404)"},
      {Operation::updateFolder, {.status = 404}, "Folder not found or access denied"},
      {Operation::deleteFolder, {.status = 404}, "Folder not found or access denied"},
      {Operation::getDocument, {.status = 404}, "Document not found or access denied"},
      {Operation::updateDocument, {.status = 404}, "Document not found or folder not found"},
      {Operation::deleteDocument, {.status = 404}, "Document not found or access denied"},
      {Operation::getFolders,
       {.status = 400, .body = errorBody("Bad")},
       "Unexpected server response (status code: 400)"},
      {Operation::deleteFolder,
       {.status = 400, .body = errorBody("Bad")},
       "Unexpected server response (status code: 400)"},
      {Operation::getDocument,
       {.status = 400, .body = errorBody("Bad")},
       "Unexpected server response (status code: 400)"},
      {Operation::deleteDocument,
       {.status = 400, .body = errorBody("Bad")},
       "Unexpected server response (status code: 400)"},
      {Operation::createFolder,
       {.status = 400, .body = errorBody("Bad name", R"(["a","b"])")},
       "Bad name: a, b"},
      {Operation::updateDocument, {.status = 400, .body = errorBody("Bad body", "[]")}, "Bad body"},
      {Operation::getDocuments, {.status = 400, .body = errorBody("Bad query")}, "Bad query"},
      {Operation::updateFolder, {.status = 402}, "Unexpected server response (status code: 402)"},
      {Operation::updateDocument, {.status = 402}, "Unexpected server response (status code: 402)"},
      {Operation::getDocuments,
       {.status = 429, .body = errorBody("Slow down")},
       "Unexpected server response (status code: 429)"},
      {Operation::getDocument, {.status = 502}, "Unexpected server response (status code: 502)"},
      {Operation::getFolders, {.status = 401}, "Missing or invalid authorization"},
      {Operation::deleteDocument, {.status = 403}, "Invalid authentication token"},
      {Operation::deleteFolder, {.status = 500}, "Failed to delete folder"},
      {Operation::deleteDocument, {.status = 500}, "Failed to delete document"},
      {Operation::getDocuments,
       {.status = 500, .body = errorBody("Database down")},
       "Database down"},
      {Operation::getFolders,
       {.status = 500, .body = errorBody("No time", nullptr, false)},
       "Failed to retrieve folders"},
      {Operation::createDocument,
       {.status = 500, .body = "oops", .contentType = plainText},
       "Failed to create document"},
  };
  const std::map<Operation, std::pair<const char*, const char*>> endpointsOf = {
      {Operation::getFolders, {"GET", "/api/v1/folders"}},
      {Operation::createFolder, {"POST", "/api/v1/folders"}},
      {Operation::updateFolder, {"PATCH", "/api/v1/folders/folder-1"}},
      {Operation::deleteFolder, {"DELETE", "/api/v1/folders/folder-1"}},
      {Operation::getDocuments, {"GET", "/api/v1/documents"}},
      {Operation::createDocument, {"POST", "/api/v1/documents"}},
      {Operation::getDocument, {"GET", "/api/v1/documents/doc-1"}},
      {Operation::updateDocument, {"PATCH", "/api/v1/documents/doc-1"}},
      {Operation::deleteDocument, {"DELETE", "/api/v1/documents/doc-1"}},
  };
  for (const Case& c : cases) {
    const auto& [method, path] = endpointsOf.at(c.operation);
    standIn.scriptNext(method, path, c.response);
    // A 401 goes out once more with the renewed session; refused again, it stands.
    if (c.response.status == 401) standIn.scriptNext(method, path, c.response);
    EXPECT_EQ(run(c.operation), QString::fromUtf8(c.expected))
        << method << ' ' << path << ' ' << c.response.status;
  }
}

TEST_F(LibraryEndpointsTest, UndecodableBodiesFailWithTheDecodingError) {
  standIn.scriptNext("POST", "/api/v1/folders",
                     {.status = 400, .body = "<html>no</html>", .contentType = "text/html"});
  auto invalid = test::await(endpoints->createFolder(u"Ideas"_s));
  ASSERT_FALSE(invalid);
  EXPECT_TRUE(invalid.error().is<json::DecodingError>()) << "not a BackendAPIError";

  standIn.scriptNext("GET", "/api/v1/folders", {.body = R"({"folders":[]})"});
  auto folders = test::await(endpoints->getFolders());
  ASSERT_FALSE(folders);
  ASSERT_TRUE(folders.error().is<json::DecodingError>());
  EXPECT_EQ(folders.error().as<json::DecodingError>()->path, u"data"_s);
}

TEST_F(LibraryEndpointsTest, AContentTooDeepToReadLeavesTheDocumentEmpty) {
  const auto nested = [](int depth) {
    std::string content = R"({"text":"deep"})";
    for (int i = 0; i < depth; ++i)
      content = R"({"content":[)" + content + "]}";
    return R"({"data":{"document":{"id":"doc-1","user_id":"u","name":"Deep","created_at":"c",)"
           R"("updated_at":"u","content_json":)" +
           content + "}}}";
  };
  standIn.scriptNext("GET", "/api/v1/documents/doc-1", {.body = nested(200)});
  auto deep = test::await(endpoints->getDocument(u"doc-1"_s));
  ASSERT_TRUE(deep) << outcome(deep).toStdString();
  EXPECT_TRUE(deep->contentJson.isEmpty());
  EXPECT_EQ(deep->name, u"Deep"_s);

  standIn.scriptNext("GET", "/api/v1/documents/doc-1", {.body = nested(50)});
  auto shallow = test::await(endpoints->getDocument(u"doc-1"_s));
  ASSERT_TRUE(shallow);
  EXPECT_TRUE(shallow->contentJson.contains(u"content"_s));
}

TEST_F(LibraryEndpointsTest, IdsAreOneSegmentAndUnusableIdsAreNotSent) {
  standIn.clearRequests();
  standIn.scriptNext("GET", "/api/v1/documents/a b/c?d", {.status = 404});
  test::await(endpoints->getDocument(u"a b/c?d"_s));
  ASSERT_EQ(standIn.requests().size(), 1u);
  EXPECT_EQ(standIn.requests().front().target, "/api/v1/documents/a%20b%2Fc%3Fd");

  standIn.clearRequests();
  EXPECT_EQ(outcome(test::await(endpoints->deleteFolder(u".."_s))), u"Invalid identifier"_s);
  EXPECT_EQ(outcome(test::await(endpoints->updateDocument(QString(), {}, std::nullopt, false))),
            u"Invalid identifier"_s);
  EXPECT_TRUE(standIn.requests().empty());
}

TEST_F(LibraryEndpointsTest, SignedOutSendsNothing) {
  signOut();
  standIn.clearRequests();
  for (auto operation :
       {Operation::getFolders, Operation::createFolder, Operation::updateFolder,
        Operation::deleteFolder, Operation::getDocuments, Operation::createDocument,
        Operation::getDocument, Operation::updateDocument, Operation::deleteDocument}) {
    EXPECT_EQ(run(operation), u"User is not authenticated. Please sign in."_s);
  }
  for (const auto& request : standIn.requests()) {
    EXPECT_FALSE(request.path.starts_with("/api/")) << request.method << ' ' << request.path;
  }
}

}  // namespace
}  // namespace velto
