#include <QSet>
#include <QSignalSpy>

#include "DataFixture.h"
#include "TestSupport.h"
#include "data/LibraryManager.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using test::errorBody;
using test::StandIn;
using OrderBy = DocumentQueryParameters::DocumentOrderBy;

// Loaded by recency, the documents stand as d4 (in B), d3 (in A), d2 (root), d1 (in A).
const std::string kLibrary = R"(
  "folders":[{"id":"folder-a","name":"A"},{"id":"folder-b","name":"B"}],
  "documents":[{"id":"d1","folder_id":"folder-a","name":"One"},{"id":"d2","name":"Two"},
               {"id":"d3","folder_id":"folder-a","name":"Three"},
               {"id":"d4","folder_id":"folder-b","name":"Four"}])";

// Collects the ids in list order, so a whole ordering can be compared in one assertion.
QStringList idsOf(const QList<Document>& documents) {
  QStringList ids;
  for (const Document& document : documents)
    ids.append(document.id);
  return ids;
}

class LibraryManagerTest : public test::DataFixture {
 protected:
  // The manager is built over the fixture's backend and account, so it is created only after
  // launchSignedIn has seeded kLibrary and signed in.
  void SetUp() override {
    launchSignedIn(kLibrary);
    library = std::make_unique<LibraryManager>(*backend, *account);
  }

  // Loads folders, then the first unfiltered page by recency; the assertion pins the order d4, d3,
  // d2, d1 that later tests index into.
  void loadAll() {
    test::await(library->loadFolders());
    test::await(library->loadDocuments(std::nullopt, std::nullopt, OrderBy::recent));
    ASSERT_EQ(idsOf(library->documents()), (QStringList{"d4", "d3", "d2", "d1"}));
  }

  // Throws out_of_range when the id is not in the current list, so a missing document fails the
  // test instead of yielding a reference to nothing.
  const Document& listed(const char* id) const {
    for (const Document& document : library->documents()) {
      if (document.id == QLatin1String(id)) return document;
    }
    throw std::out_of_range(id);
  }

  std::unique_ptr<LibraryManager> library;
};

TEST_F(LibraryManagerTest, LoadsTheFoldersAndTheFirstPage) {
  // A fresh manager starts empty, idle, with no selection, no error and zero total and offset.
  EXPECT_TRUE(library->documents().isEmpty());
  EXPECT_TRUE(library->folders().isEmpty());
  EXPECT_EQ(library->selectedDocumentId(), std::nullopt);
  EXPECT_FALSE(library->isLoading());
  EXPECT_EQ(library->error(), std::nullopt);
  EXPECT_EQ(library->totalDocuments(), 0);
  EXPECT_EQ(library->currentOffset(), 0);

  // loadAll runs two operations, so the spy should see four changes of the flag.
  QSignalSpy loading(library.get(), &LibraryManager::isLoadingChanged);
  loadAll();
  ASSERT_EQ(library->folders().size(), 2);
  EXPECT_EQ(library->folders()[0].name, u"A"_s);
  EXPECT_EQ(library->totalDocuments(), 4);
  EXPECT_EQ(library->currentOffset(), 0);
  EXPECT_FALSE(library->isLoading());
  EXPECT_EQ(loading.count(), 4) << "true and false for each operation";
  EXPECT_EQ(requestsFor("GET", "/api/v1/documents").back().target,
            "/api/v1/documents?limit=20&offset=0&order_by=recent");

  // Of folder A's documents only Three contains "t", so only d3 is left; folder_id and search come
  // before the paging items in the query.
  test::await(library->loadDocuments(u"folder-a"_s, u"t"_s, OrderBy::name));
  EXPECT_EQ(idsOf(library->documents()), (QStringList{"d3"}));
  EXPECT_EQ(requestsFor("GET", "/api/v1/documents").back().target,
            "/api/v1/documents?folder_id=folder-a&search=t&limit=20&offset=0&order_by=name");
}

TEST_F(LibraryManagerTest, ACreatedDocumentGoesFirstAndIsSelected) {
  loadAll();
  auto created = test::await(library->createDocument(
      test::jsonObject(R"({"type":"doc","content":[{"type":"text","text":"New"}]})"),
      u"folder-b"_s));
  ASSERT_TRUE(created);
  EXPECT_EQ(library->documents().front().id, created->id);
  EXPECT_EQ(library->documents().front().folderId, u"folder-b"_s);
  EXPECT_EQ(library->selectedDocumentId(), created->id);
  EXPECT_EQ(library->totalDocuments(), 5);

  // A scripted 500 makes the next create return nullopt, leaving list, selection and total
  // unchanged while the error text is set.
  standIn.scriptNext("POST", "/api/v1/documents", {.status = 500});
  EXPECT_EQ(test::await(library->createDocument({}, std::nullopt)), std::nullopt);
  EXPECT_EQ(library->documents().size(), 5);
  EXPECT_EQ(library->selectedDocumentId(), created->id);
  EXPECT_EQ(library->totalDocuments(), 5);
  EXPECT_EQ(library->error(), u"Failed to create document"_s);
  EXPECT_FALSE(library->isLoading());
}

TEST_F(LibraryManagerTest, DeletingADocumentClearsItsSelectionAndLowersTheTotal) {
  loadAll();
  // Creating selects the new document, so deleting it must also clear the selection and drop the
  // total back from 5 to 4.
  auto created = test::await(library->createDocument({}, std::nullopt));
  ASSERT_TRUE(created);
  EXPECT_TRUE(test::await(library->deleteDocument(created->id)));
  EXPECT_EQ(idsOf(library->documents()), (QStringList{"d4", "d3", "d2", "d1"}));
  EXPECT_EQ(library->selectedDocumentId(), std::nullopt);
  EXPECT_EQ(library->totalDocuments(), 4);

  // A document that is not loaded still counts on the server; the total never goes below 0.
  test::await(library->loadDocuments(u"folder-b"_s, std::nullopt, OrderBy::recent));
  // Only d4 is in folder-b, so this list's total is 1.
  ASSERT_EQ(library->totalDocuments(), 1);
  // d1 is not listed but still lowers the total from 1 to 0; deleting d2 afterwards keeps it at 0,
  // and the list keeps d4 both times.
  EXPECT_TRUE(test::await(library->deleteDocument(u"d1"_s)));
  EXPECT_EQ(library->totalDocuments(), 0);
  EXPECT_TRUE(test::await(library->deleteDocument(u"d2"_s)));
  EXPECT_EQ(library->totalDocuments(), 0);
  EXPECT_EQ(idsOf(library->documents()), (QStringList{"d4"}));
}

TEST_F(LibraryManagerTest, DeletingAFolderMovesItsLoadedDocumentsToTheRootInPlace) {
  loadAll();
  // d4 lives in folder-b and must come through the folder deletion equal field for field.
  const Document untouched = listed("d4");
  QSignalSpy documentsChanged(library.get(), &LibraryManager::documentsChanged);
  ASSERT_TRUE(test::await(library->deleteFolder(u"folder-a"_s)));
  ASSERT_EQ(library->folders().size(), 1);
  EXPECT_EQ(library->folders()[0].id, u"folder-b"_s);
  // The moved documents keep their places; only their folder fields are cleared.
  EXPECT_EQ(idsOf(library->documents()), (QStringList{"d4", "d3", "d2", "d1"}));
  for (const char* id : {"d3", "d1"}) {
    EXPECT_EQ(listed(id).folderId, std::nullopt) << id;
    EXPECT_EQ(listed(id).folder, std::nullopt) << id;
  }
  EXPECT_EQ(listed("d3").name, u"Three"_s);
  EXPECT_EQ(listed("d4"), untouched);
  EXPECT_EQ(documentsChanged.count(), 2) << "one assignment per moved document";

  // A refused deletion changes nothing.
  const auto folders = library->folders();
  const auto documents = library->documents();
  // A 403 on the next delete leaves folders and documents as they were and reports it with this
  // error text.
  standIn.scriptNext("DELETE", "/api/v1/folders/folder-b", {.status = 403});
  EXPECT_FALSE(test::await(library->deleteFolder(u"folder-b"_s)));
  EXPECT_EQ(library->folders(), folders);
  EXPECT_EQ(library->documents(), documents);
  EXPECT_EQ(library->error(), u"Invalid authentication token"_s);
}

TEST_F(LibraryManagerTest, RenamesFetchesAndUpdatesOnlyWhatIsListed) {
  QSignalSpy foldersChanged(library.get(), &LibraryManager::foldersChanged);
  // Renaming a folder that is not loaded still succeeds on the server, but nothing changes locally
  // and no foldersChanged is emitted.
  EXPECT_TRUE(test::await(library->renameFolder(u"folder-a"_s, u"Renamed"_s)))
      << "the folder exists on the server but is not loaded";
  EXPECT_TRUE(library->folders().isEmpty());
  EXPECT_EQ(foldersChanged.count(), 0);

  test::await(library->loadFolders());
  EXPECT_TRUE(test::await(library->renameFolder(u"folder-b"_s, u"Bee"_s)));
  // Folders keep their load order, so index 1 is folder-b.
  EXPECT_EQ(library->folders()[1].name, u"Bee"_s);

  test::await(library->loadDocuments(u"folder-b"_s, std::nullopt, OrderBy::recent));
  // Only d4 is listed, yet getDocument fetches d1 from the server without adding it to the list.
  auto unlisted = test::await(library->getDocument(u"d1"_s));
  ASSERT_TRUE(unlisted);
  EXPECT_EQ(unlisted->name, u"One"_s);
  EXPECT_EQ(idsOf(library->documents()), (QStringList{"d4"})) << "a fetch adds nothing";

  // The content is sent wrapped as content_json; afterwards the listed d4 is named after the new
  // text and keeps folder-b.
  ASSERT_TRUE(test::await(
      library->updateDocument(u"d4"_s, test::jsonObject(R"({"content":[{"text":"Rewritten"}]})"))));
  EXPECT_EQ(test::jsonObject(requestsFor("PATCH", "/api/v1/documents/d4").back().body),
            test::jsonObject(R"({"content_json":{"content":[{"text":"Rewritten"}]}})"));
  EXPECT_EQ(listed("d4").name, u"Rewritten"_s);
  EXPECT_EQ(listed("d4").folderId, u"folder-b"_s) << "a content update keeps the folder";
}

TEST_F(LibraryManagerTest, MovingToTheRootSendsNull) {
  loadAll();
  ASSERT_TRUE(test::await(library->moveDocument(u"d1"_s, std::nullopt)));
  // Moving to the root sends an explicit null rather than leaving folder_id out.
  EXPECT_EQ(requestsFor("PATCH", "/api/v1/documents/d1").back().body, R"({"folder_id":null})");
  EXPECT_EQ(listed("d1").folderId, std::nullopt);
  // A move leaves the order as it was.
  EXPECT_EQ(idsOf(library->documents()), (QStringList{"d4", "d3", "d2", "d1"}));

  ASSERT_TRUE(test::await(library->moveDocument(u"d2"_s, u"folder-b"_s)));
  EXPECT_EQ(requestsFor("PATCH", "/api/v1/documents/d2").back().body,
            R"({"folder_id":"folder-b"})");
  // Moving into a loaded folder also fills the folder info, here with folder-b's name B.
  EXPECT_EQ(listed("d2").folder, (FolderInfo{u"folder-b"_s, u"B"_s}));
}

TEST_F(LibraryManagerTest, FailuresShowTheirTextUntilTheNextOperation) {
  // Refused twice: once with the session, once with the renewed one.
  for (int attempt = 0; attempt < 2; ++attempt)
    standIn.scriptNext("GET", "/api/v1/folders", {.status = 401, .body = errorBody("No")});
  // After both 401s the load ends with this text and the loading flag back off.
  test::await(library->loadFolders());
  EXPECT_EQ(library->error(), u"Missing or invalid authorization"_s);
  EXPECT_FALSE(library->isLoading());

  standIn.scriptNext("GET", "/api/v1/documents", {.status = 418});
  test::await(library->loadDocuments(std::nullopt, std::nullopt, OrderBy::recent));
  // A status with no known meaning is reported with its code.
  EXPECT_EQ(library->error(), u"Unexpected server response (status code: 418)"_s);

  // A successful operation clears the error left by the failed one.
  test::await(library->loadFolders());
  EXPECT_EQ(library->error(), std::nullopt);

  signOut();
  // Requests are cleared so the empty check shows that the delete after sign-out sent nothing.
  standIn.clearRequests();
  EXPECT_FALSE(test::await(library->deleteDocument(u"d1"_s)));
  EXPECT_EQ(library->error(), u"User is not authenticated. Please sign in."_s);
  EXPECT_TRUE(requestsFor("DELETE", "/api/v1/documents/d1").empty());
}

// Beside the last list (here a folder searched), the library holds every document, page after
// page, without touching the list, its total, its error or the loading flag; the manager's own
// changes keep it in step, and a failed load leaves it as it was.
TEST_F(LibraryManagerTest, TheWholeLibraryBesideTheLastList) {
  // Builds 41 bare documents d5 through d45, comma-separated.
  std::string more;
  for (int i = 5; i <= 45; ++i)
    more += std::string(i > 5 ? "," : "") + R"({"id":"d)" + std::to_string(i) + R"("})";
  // Seeds them for the test user, which with d1 to d4 makes 45 documents.
  standIn.seed(std::string(R"({"users":{")") + StandIn::kTestUserId + R"(":{"documents":[)" + more +
               "]}}}");
  // Folder-b searched for "fo" lists only d4 (Four).
  test::await(library->loadDocuments(u"folder-b"_s, u"fo"_s, OrderBy::recent));
  ASSERT_EQ(idsOf(library->documents()), (QStringList{"d4"}));
  // A failed folder load leaves an error that loadLibrary must leave in place.
  standIn.scriptNext("GET", "/api/v1/folders", {.status = 500});
  test::await(library->loadFolders());
  const std::optional<QString> error = library->error();
  ASSERT_TRUE(error);
  QSignalSpy loading(library.get(), &LibraryManager::isLoadingChanged);
  QSignalSpy errors(library.get(), &LibraryManager::errorChanged);
  standIn.clearRequests();

  // loadLibrary returns nullopt on success and an Error on failure.
  ASSERT_EQ(test::await(library->loadLibrary()), std::nullopt);
  const QStringList ids = idsOf(library->library());
  EXPECT_EQ(ids.size(), 45);
  EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 45) << "each document once";
  EXPECT_EQ(ids.mid(0, 2), (QStringList{"d45", "d44"})) << "most recently changed first";
  // The folder list is filled too, although the last folder load failed.
  EXPECT_EQ(library->folders().size(), 2);
  std::vector<std::string> pages;
  for (const auto& request : requestsFor("GET", "/api/v1/documents"))
    pages.push_back(request.target);
  // 45 documents at 20 a page take offsets 0, 20 and 40; the third page holds 5 and ends the
  // loading.
  EXPECT_EQ(pages,
            (std::vector<std::string>{"/api/v1/documents?limit=20&offset=0&order_by=recent",
                                      "/api/v1/documents?limit=20&offset=20&order_by=recent",
                                      "/api/v1/documents?limit=20&offset=40&order_by=recent"}));
  EXPECT_EQ(idsOf(library->documents()), (QStringList{"d4"})) << "the last list stays";
  EXPECT_EQ(library->totalDocuments(), 1);
  EXPECT_EQ(library->error(), error);
  EXPECT_EQ(loading.count(), 0);
  EXPECT_EQ(errors.count(), 0);

  // Returns nullopt instead of throwing, so a deleted document can be checked as absent.
  const auto inLibrary = [&](const char* id) -> std::optional<Document> {
    for (const Document& document : library->library()) {
      if (document.id == QLatin1String(id)) return document;
    }
    return std::nullopt;
  };
  auto created = test::await(library->createDocument({}, std::nullopt));
  ASSERT_TRUE(created);
  EXPECT_EQ(library->library().front().id, created->id);
  ASSERT_TRUE(test::await(library->deleteDocument(u"d2"_s)));
  EXPECT_FALSE(inLibrary("d2"));
  ASSERT_TRUE(test::await(library->moveDocument(u"d1"_s, u"folder-b"_s)));
  EXPECT_EQ(inLibrary("d1")->folderId, u"folder-b"_s);
  ASSERT_TRUE(test::await(
      library->updateDocument(u"d3"_s, test::jsonObject(R"({"content":[{"text":"Renamed"}]})"))));
  EXPECT_EQ(inLibrary("d3")->name, u"Renamed"_s);
  // Deleting folder-b sends both d4 and d1, which was moved there just before, to the root.
  ASSERT_TRUE(test::await(library->deleteFolder(u"folder-b"_s)));
  EXPECT_EQ(inLibrary("d1")->folderId, std::nullopt) << "to the root with its folder";
  EXPECT_EQ(inLibrary("d4")->folderId, std::nullopt);
  // 45 after one document was created and one deleted.
  EXPECT_EQ(library->library().size(), 45);

  // The library is copied so the failed reload can be shown to leave it as it was.
  const QList<Document> before = library->library();
  standIn.scriptNext("GET", "/api/v1/documents", {.status = 418});
  const std::optional<Error> failed = test::await(library->loadLibrary());
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->description(), u"Unexpected server response (status code: 418)"_s);
  EXPECT_EQ(library->library(), before);

  signOut();
  // Signing out empties the library.
  EXPECT_TRUE(library->library().isEmpty());
}

TEST_F(LibraryManagerTest, AnotherUserNeverSeesTheLibrary) {
  loadAll();
  ASSERT_TRUE(test::await(library->createDocument({}, std::nullopt)));
  // A load for the first user is still on its way when the second one signs in.
  standIn.scriptNext("GET", "/api/v1/documents",
                     {.chunks = {R"({"data":{"documents":[{"id":"d1","user_id":"u","name":"One",)",
                                 R"("created_at":"c","updated_at":"u"}],)"
                                 R"("pagination":{"limit":20,"offset":0,"total":1}}})"},
                      .holdBeforeChunk = 0});
  // holdBeforeChunk 0 holds the reply before its first chunk, so this load is still pending when
  // the next user signs in.
  auto late = library->loadDocuments(std::nullopt, std::nullopt, OrderBy::recent);

  // Signing in as another user clears the list, folders, selection and total immediately, before
  // the held reply arrives.
  signIn(standIn.createUser({.email = "other@velto.invalid", .displayName = "Other"}));
  EXPECT_TRUE(library->documents().isEmpty());
  EXPECT_TRUE(library->folders().isEmpty());
  EXPECT_EQ(library->selectedDocumentId(), std::nullopt);
  EXPECT_EQ(library->totalDocuments(), 0);

  // Releasing the held reply completes the first user's load.
  standIn.releaseHeld();
  test::await(std::move(late));
  EXPECT_TRUE(library->documents().isEmpty()) << "the first user's page is dropped";
  EXPECT_FALSE(library->isLoading());

  // The second user's folders come from their own empty library.
  test::await(library->loadFolders());
  EXPECT_TRUE(library->folders().isEmpty()) << "the second user's own library";
}

}  // namespace
}  // namespace velto
