#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTcpServer>
#include <QTest>

#include "BridgeMethodsFixture.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using test::compact;
using test::jsonText;

// A JSON null to compare with, for fields a reply sets to null rather than leaving out.
const QJsonValue kNull(QJsonValue::Null);

// Loaded by recency: d3 (in B), d2 (root), d1 (in A).
const std::string kLibrary = R"(
  "folders":[{"id":"folder-a","name":"A"},{"id":"folder-b","name":"B"}],
  "documents":[{"id":"d1","folder_id":"folder-a","name":"One","content_json":{"type":"doc"}},
               {"id":"d2","name":"Two","content_json":{"type":"doc"}},
               {"id":"d3","folder_id":"folder-b","name":"Three","content_json":{"type":"doc"}}])";

// List requests and creates share this path, so requests to it are told apart by HTTP method and
// full target.
const std::string kDocuments = "/api/v1/documents";

// A loopback port that nobody listens on: taken, then let go.
quint16 closedPort() {
  // The server closes when it goes out of scope at return, leaving the port it was given with no
  // listener; the EXPECT fails the test if no port could be bound.
  QTcpServer server;
  EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  return server.serverPort();
}

class BridgeLibraryMethodsTest : public test::BridgeMethodsFixture {
 protected:
  void SetUp() override { launch(kLibrary); }

  // Keeps overwriting, so the result is the target (path plus query string) of the latest
  // documents GET, or empty if none was sent.
  QString lastDocumentsTarget() const {
    std::string target;
    for (const auto& request : standIn.requests()) {
      if (request.method == "GET" && request.path == kDocuments) target = request.target;
    }
    return QString::fromStdString(target);
  }

  // Sends a change and expects its reply, then its event with the same record; returns it.
  QJsonValue changeWithEvent(const QString& method, const QByteArray& params,
                             const QString& eventType) {
    // Messages are counted from here so only this exchange's reply and event are examined.
    const qsizetype from = outbox.messages.size();
    const QJsonObject answer = ask(method, params);
    const QStringList posted = postedSince(from);
    EXPECT_EQ(posted.size(), 2) << posted.join(u'\n').toStdString();
    // Returns a null value when the count is wrong, so the caller's checks fail without indexing
    // past the list.
    if (posted.size() != 2) return {};
    EXPECT_EQ(posted[0], jsonText(answer)) << "the reply comes first";
    const QJsonObject event = QJsonDocument::fromJson(posted[1].toUtf8()).object();
    EXPECT_EQ(event.value(u"type"), QJsonValue(eventType));
    // The event's payload must be the very record the reply carried.
    EXPECT_EQ(event.value(u"payload"), answer.value(u"result"));
    return answer.value(u"result");
  }
};

TEST_F(BridgeLibraryMethodsTest, ChecksEveryParamBeforeItCallsTheManager) {
  struct Case {
    const char* method;
    std::optional<QByteArray> params;
    bool valid;
  };
  // An empty folder name is valid because only types are checked here; absent or null params, a
  // missing member, a member of the wrong type, or a null member is refused.
  const QList<Case> cases = {
      {"createFolder", std::nullopt, false},
      {"createFolder", "null", false},
      {"createFolder", R"({})", false},
      {"createFolder", R"({"name":5})", false},
      {"createFolder", R"({"name":null})", false},
      {"createFolder", R"({"name":""})", true},  // the backend decides
      {"renameFolder", R"({"id":"folder-a"})", false},
      {"renameFolder", R"({"name":"x"})", false},
      {"renameFolder", R"({"id":1,"name":"x"})", false},
      {"renameFolder", R"({"id":"folder-a","name":null})", false},
      {"renameFolder", R"({"id":"folder-a","name":"Renamed"})", true},
      {"getDocument", R"("d1")", false},
      {"getDocument", R"({"id":null})", false},
      {"getDocument", R"({"id":"d1"})", true},
      {"createDocument", R"({"folderId":"folder-a"})", false},
      {"createDocument", R"({"contentJson":"{}"})", false},
      {"createDocument", R"({"contentJson":null})", false},
      {"createDocument", R"({"contentJson":[]})", false},
      {"createDocument", R"({"contentJson":{"type":"doc"}})", true},
      {"updateDocument", R"({"id":"d1"})", false},
      {"updateDocument", R"({"contentJson":{}})", false},
      {"updateDocument", R"({"id":"d1","contentJson":"x"})", false},
      {"updateDocument", R"({"id":"d1","contentJson":{"type":"doc"}})", true},
      {"moveDocument", std::nullopt, false},
      {"moveDocument", R"({"folderId":"folder-a"})", false},
      {"moveDocument", R"({"id":null})", false},
      {"moveDocument", R"({"id":"d1"})", true},
      {"deleteDocument", R"({})", false},
      {"deleteDocument", R"({"id":2})", false},
      {"deleteDocument", R"({"id":"d2"})", true},
      {"deleteFolder", "null", false},
      {"deleteFolder", R"({"id":true})", false},
      {"deleteFolder", R"({"id":"folder-b"})", true},
  };
  for (const Case& c : cases) {
    const QString method = QLatin1String(c.method);
    SCOPED_TRACE(c.method + (": " + c.params.value_or("absent")).toStdString());
    // A valid call must add at least one backend request; an invalid one must add none and reply
    // with the INVALID_PARAMS text naming the method without the library. prefix.
    const size_t before = backendRequests();
    const QJsonValue result = resultOf(u"library."_s + method, c.params);
    if (c.valid) {
      EXPECT_FALSE(result.toString().startsWith(u"INVALID_PARAMS"_s))
          << jsonText(result).toStdString();
      EXPECT_GT(backendRequests(), before);
    } else {
      EXPECT_EQ(result, QJsonValue(u"INVALID_PARAMS: Invalid parameters for "_s + method));
      EXPECT_EQ(backendRequests(), before) << "the manager was called";
    }
  }
}

TEST_F(BridgeLibraryMethodsTest, ListsTheFirstPageAndEchoesWhatWasAsked) {
  // The default query: limit 20, offset 0, ordered by recent.
  const QString plain = u"/api/v1/documents?limit=20&offset=0&order_by=recent"_s;
  struct Case {
    std::optional<QByteArray> params;
    QString target;
    qint64 limit;
    qint64 offset;
  };
  // limit and offset never enter the query string, but whole numbers given for them are echoed in
  // the pagination, while a string or fraction falls back to 20 and 0. Here orderBy passes through
  // only as lowercase name or created, and folderId and search are added only when they are
  // strings.
  const QList<Case> cases = {
      {std::nullopt, plain, 20, 0},
      {"null", plain, 20, 0},
      {R"({"limit":5,"offset":40})", plain, 5, 40},
      {R"({"limit":"5","offset":2.5})", plain, 20, 0},
      {R"({"orderBy":"Name"})", plain, 20, 0},
      {R"({"orderBy":3})", plain, 20, 0},
      {R"({"orderBy":"name"})", u"/api/v1/documents?limit=20&offset=0&order_by=name"_s, 20, 0},
      {R"({"orderBy":"created"})", u"/api/v1/documents?limit=20&offset=0&order_by=created"_s, 20,
       0},
      {R"({"folderId":null,"search":7})", plain, 20, 0},
      {R"({"folderId":"folder-a","search":"o"})",
       u"/api/v1/documents?folder_id=folder-a&search=o&limit=20&offset=0&order_by=recent"_s, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params.value_or("absent").toStdString());
    const QJsonObject page = resultOf(u"library.getDocuments"_s, c.params).toObject();
    EXPECT_EQ(lastDocumentsTarget(), c.target);
    QJsonObject pagination;
    pagination.insert(u"limit"_s, c.limit);
    pagination.insert(u"offset"_s, c.offset);
    // total is read from the manager after the load, so the pagination reflects what the manager
    // now holds.
    pagination.insert(u"total"_s, library->totalDocuments());
    EXPECT_EQ(page.value(u"pagination"), QJsonValue(pagination));
    EXPECT_EQ(page.value(u"documents").toArray().size(), library->documents().size());
  }
  // Everything, newest first, with the folder summary where there is one.
  const QJsonArray documents =
      resultOf(u"library.getDocuments"_s).toObject().value(u"documents").toArray();
  ASSERT_EQ(documents.size(), 3);
  // Index 0 is d3 in folder B, carrying an id-and-name folder summary; index 1 is d2 at the root,
  // whose folderId is null.
  EXPECT_EQ(documents[0].toObject().value(u"folder"),
            QJsonValue(QJsonDocument::fromJson(R"({"id":"folder-b","name":"B"})").object()));
  EXPECT_EQ(documents[1].toObject().value(u"folderId"), kNull);
}

TEST_F(BridgeLibraryMethodsTest, EachChangeRepliesThenSendsItsEvent) {
  // Folders are loaded before the folder changes, and documents before the document changes.
  resultOf(u"library.getFolders"_s);
  const QJsonValue created =
      changeWithEvent(u"library.createFolder"_s, R"({"name":"Drafts"})", u"FOLDER_CREATED"_s);
  EXPECT_EQ(created.toObject().value(u"name"), QJsonValue(u"Drafts"_s));
  EXPECT_EQ(created.toObject().value(u"deletedAt"), kNull);

  const QJsonValue renamed = changeWithEvent(
      u"library.renameFolder"_s, R"({"id":"folder-a","name":"Letters"})", u"FOLDER_UPDATED"_s);
  EXPECT_EQ(renamed.toObject().value(u"name"), QJsonValue(u"Letters"_s));

  qsizetype from = outbox.messages.size();
  ask(u"library.deleteFolder"_s, R"({"id":"folder-b"})");
  // A delete replies with a null result under the id of the latest request ("r" plus
  // requestCount), and its event payload is just the deleted id.
  EXPECT_EQ(postedSince(from),
            (QStringList{u"{\"id\":\"r%1\",\"result\":null}"_s.arg(requestCount),
                         compact(R"({"type":"FOLDER_DELETED","payload":"folder-b"})")}));

  resultOf(u"library.getDocuments"_s);
  const QJsonValue document = changeWithEvent(
      u"library.createDocument"_s, R"({"contentJson":{"type":"doc","content":[{"text":"Hi"}]}})",
      u"DOCUMENT_CREATED"_s);
  // The new document's id is taken from the reply and reused for the update, move and delete
  // below.
  const QByteArray documentId = document.toObject().value(u"id").toString().toUtf8();
  EXPECT_EQ(
      document.toObject().value(u"contentJson"),
      QJsonValue(QJsonDocument::fromJson(R"({"type":"doc","content":[{"text":"Hi"}]})").object()));

  const QJsonValue updated = changeWithEvent(
      u"library.updateDocument"_s,
      R"({"id":")" + documentId + R"(","contentJson":{"type":"doc","content":[{"text":"Bye"}]}})",
      u"DOCUMENT_UPDATED"_s);
  EXPECT_EQ(updated.toObject().value(u"contentJson").toObject().value(u"content"),
            QJsonValue(QJsonDocument::fromJson(R"([{"text":"Bye"}])").array()));

  // A move posts DOCUMENT_UPDATED, with the record now in folder-a.
  const QJsonValue moved = changeWithEvent(
      u"library.moveDocument"_s, R"({"id":")" + documentId + R"(","folderId":"folder-a"})",
      u"DOCUMENT_UPDATED"_s);
  EXPECT_EQ(moved.toObject().value(u"folderId"), QJsonValue(u"folder-a"_s));

  from = outbox.messages.size();
  ask(u"library.deleteDocument"_s, R"({"id":")" + documentId + "\"}");
  EXPECT_EQ(
      postedSince(from),
      (QStringList{u"{\"id\":\"r%1\",\"result\":null}"_s.arg(requestCount),
                   compact(R"({"type":"DOCUMENT_DELETED","payload":")" + documentId + "\"}")}));
}

TEST_F(BridgeLibraryMethodsTest, CreatesADocumentAtTheRootUnlessTheFolderIdIsAString) {
  struct Case {
    const char* folderId;  // the member as written; none: left out
    const char* sentFolderId;
    QJsonValue recordFolderId;
  };
  // Only a string folderId is sent and shows in the record; null, a number or an object leaves
  // folder_id out of the POST body and the document at the root.
  const QList<Case> cases = {
      {nullptr, nullptr, kNull},
      {"null", nullptr, kNull},
      {"7", nullptr, kNull},
      {R"({"id":"folder-a"})", nullptr, kNull},
      {R"("folder-a")", "folder-a", u"folder-a"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folderId ? c.folderId : "absent");
    QByteArray params = R"({"contentJson":{"type":"doc"})";
    if (c.folderId) params += R"(,"folderId":)" + QByteArray(c.folderId);
    params += '}';
    const QJsonObject record = resultOf(u"library.createDocument"_s, params).toObject();
    EXPECT_EQ(record.value(u"folderId"), c.recordFolderId);
    const QJsonObject sent =
        QJsonDocument::fromJson(lastBody("POST", kDocuments).toUtf8()).object();
    // An absent member reads as Undefined, which is distinct from an explicit null.
    EXPECT_EQ(sent.value(u"folder_id"), c.sentFolderId ? QJsonValue(QLatin1String(c.sentFolderId))
                                                       : QJsonValue(QJsonValue::Undefined));
  }
}

TEST_F(BridgeLibraryMethodsTest, AMoveSendsTheFolderItWasGivenAndRepliesWhereTheDocumentWent) {
  resultOf(u"library.getDocuments"_s);
  struct Case {
    const char* folderId;  // the member as written; none: left out
    QString sent;
    QJsonValue landed;  // the folder in the reply's record; null: the root
  };
  // Unlike create, a move always sends folder_id: the string when one is given, otherwise an
  // explicit null, and the record lands at the root.
  const QList<Case> cases = {
      {R"("folder-b")", uR"({"folder_id":"folder-b"})"_s, QJsonValue(u"folder-b"_s)},
      {"null", uR"({"folder_id":null})"_s, kNull},
      {"7", uR"({"folder_id":null})"_s, kNull},  // a folder id of another type: the root
      {nullptr, uR"({"folder_id":null})"_s, kNull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folderId ? c.folderId : "absent");
    QByteArray params = R"({"id":"d1")";
    if (c.folderId) params += R"(,"folderId":)" + QByteArray(c.folderId);
    params += '}';
    const QJsonObject moved = resultOf(u"library.moveDocument"_s, params).toObject();
    EXPECT_EQ(lastBody("PATCH", "/api/v1/documents/d1"), compact(c.sent.toUtf8().constData()));
    EXPECT_EQ(moved.value(u"id"), QJsonValue(u"d1"_s));
    EXPECT_EQ(moved.value(u"folderId"), c.landed);
  }

  // A move with no params must be refused without any PATCH, checked by counting PATCHes before
  // and after.
  const std::size_t patches = requestsTo("PATCH", "/api/v1/documents/d1");
  EXPECT_EQ(resultOf(u"library.moveDocument"_s),
            QJsonValue(u"INVALID_PARAMS: Invalid parameters for moveDocument"_s));
  EXPECT_EQ(requestsTo("PATCH", "/api/v1/documents/d1"), patches) << "nothing was sent";

  // A scripted 500 for the next PATCH turns into the fixed UPDATE_FAILED text.
  standIn.scriptNext("PATCH", "/api/v1/documents/d1", {.status = 500, .body = "{}"});
  EXPECT_EQ(resultOf(u"library.moveDocument"_s, R"({"id":"d1","folderId":"folder-a"})"),
            QJsonValue(u"UPDATE_FAILED: Failed to move document"_s));
}

TEST_F(BridgeLibraryMethodsTest, AChangedDocumentOutsideTheLoadedListIsNull) {
  // The page shows folder A; d2 (at the root) is moved into it and d3 updated, both unlisted.
  resultOf(u"library.getDocuments"_s, R"({"folderId":"folder-a"})");
  // With folder A loaded only d1 is listed, so d2 and d3 lie outside the loaded list.
  ASSERT_EQ(library->documents().size(), 1);
  for (const auto& [method, params] :
       {std::pair{u"library.moveDocument"_s, QByteArray(R"({"id":"d2","folderId":"folder-a"})")},
        std::pair{u"library.updateDocument"_s, QByteArray(R"({"id":"d3","contentJson":{}})")}}) {
    SCOPED_TRACE(method.toStdString());
    const qsizetype from = outbox.messages.size();
    // Each change still reaches the backend, but the reply's result is present and null, and no
    // event follows it.
    const QJsonObject answer = ask(method, params);
    EXPECT_TRUE(answer.contains(u"result"));
    EXPECT_EQ(answer.value(u"result"), kNull);
    EXPECT_EQ(postedSince(from).size(), 1) << "no event";
  }
  // Exactly one PATCH per document shows each change was sent once.
  EXPECT_EQ(requestsTo("PATCH", "/api/v1/documents/d2"), 1u);
  EXPECT_EQ(requestsTo("PATCH", "/api/v1/documents/d3"), 1u);
}

TEST_F(BridgeLibraryMethodsTest, AFailingManagerGivesTheFixedTextOnly) {
  resultOf(u"library.getFolders"_s);
  resultOf(u"library.getDocuments"_s);
  // An error body with its own code and message; none of that text may appear in any reply.
  const std::string refusal =
      R"({"error":{"code":"E","message":"Backend secret text","timestamp":1700000000}})";
  struct Case {
    const char* method;
    const char* params;
    std::string httpMethod;
    std::string path;
    QString answer;
  };
  const QList<Case> cases = {
      {"createFolder", R"({"name":"X"})", "POST", "/api/v1/folders",
       u"CREATE_FAILED: Failed to create folder"_s},
      {"renameFolder", R"({"id":"folder-a","name":"X"})", "PATCH", "/api/v1/folders/folder-a",
       u"UPDATE_FAILED: Failed to rename folder"_s},
      {"deleteFolder", R"({"id":"folder-a"})", "DELETE", "/api/v1/folders/folder-a",
       u"DELETE_FAILED: Failed to delete folder"_s},
      {"getDocument", R"({"id":"d1"})", "GET", "/api/v1/documents/d1",
       u"LOAD_FAILED: Failed to load document"_s},
      {"createDocument", R"({"contentJson":{}})", "POST", "/api/v1/documents",
       u"CREATE_FAILED: Failed to create document"_s},
      {"updateDocument", R"({"id":"d1","contentJson":{}})", "PATCH", "/api/v1/documents/d1",
       u"UPDATE_FAILED: Failed to update document"_s},
      {"moveDocument", R"({"id":"d1"})", "PATCH", "/api/v1/documents/d1",
       u"UPDATE_FAILED: Failed to move document"_s},
      {"deleteDocument", R"({"id":"d1"})", "DELETE", "/api/v1/documents/d1",
       u"DELETE_FAILED: Failed to delete document"_s},
  };
  const qsizetype from = outbox.messages.size();
  // Each case scripts a 500 for exactly the request its method makes and expects the fixed CODE:
  // message text, while the manager still records an error of its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    standIn.scriptNext(c.httpMethod, c.path, {.status = 500, .body = refusal});
    EXPECT_EQ(resultOf(u"library."_s + QLatin1String(c.method), QByteArray(c.params)),
              QJsonValue(c.answer));
    EXPECT_TRUE(library->error().has_value()) << "the manager keeps its own text";
  }
  // One reply per case and no events, and the backend's message text appears in none of them.
  EXPECT_EQ(postedSince(from).size(), cases.size()) << "no events";
  EXPECT_FALSE(postedSince(from).join(u'\n').contains(u"Backend secret text"_s));

  // A failed load is told as one, not as the list the manager still holds.
  standIn.scriptNext("GET", "/api/v1/folders", {.status = 500, .body = refusal});
  EXPECT_EQ(resultOf(u"library.getFolders"_s),
            QJsonValue(u"LOAD_FAILED: Failed to load folders"_s));
  EXPECT_EQ(library->folders().size(), 2) << "the manager keeps what it held";
  standIn.scriptNext("GET", "/api/v1/documents", {.status = 500, .body = refusal});
  EXPECT_EQ(resultOf(u"library.getDocuments"_s, "{}"),
            QJsonValue(u"LOAD_FAILED: Failed to load documents"_s));
}

// Only the backend's own "not found" makes a document missing: a backend out of reach is told
// as such, so that the page offers to try again.
TEST_F(BridgeLibraryMethodsTest, ADocumentIsMissingOnlyWhenTheBackendSaysSo) {
  resultOf(u"library.getDocuments"_s);
  // An id the backend does not know yields NOT_FOUND.
  EXPECT_EQ(resultOf(u"library.getDocument"_s, R"({"id":"no-such-document"})"),
            QJsonValue(u"NOT_FOUND: Document not found"_s));
  // A dropped connection answers UNREACHABLE rather than NOT_FOUND.
  standIn.scriptNext("GET", "/api/v1/documents/d1", {.dropConnection = true});
  EXPECT_EQ(resultOf(u"library.getDocument"_s, R"({"id":"d1"})"),
            QJsonValue(u"UNREACHABLE: Velto can't reach the server."_s));
  // A backend that answers nothing at all: its address holds no server any more.
  BackendAPIClient gone(QUrl(u"http://127.0.0.1:%1/api/v1"_s.arg(closedPort())), *account);
  // Only the library client points at the closed port; the account and the other services are the
  // fixture's own.
  LibraryManager offline(gone, *account);
  BridgeMethods offlineMethods(
      {*account, *usage, *history, *voices, offline, browser, notifications});
  test::RecordingOutbox offlineOutbox;
  BridgeDispatcher offlineBridge(offlineOutbox, [] {});
  offlineMethods.install(offlineBridge);
  offlineBridge.receive(R"({"method":"library.getDocument","id":"o1","params":{"id":"d1"}})");
  // Waits up to 10000 ms for any message from the offline dispatcher.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !offlineOutbox.messages.isEmpty(); }, 10000));
  EXPECT_EQ(offlineOutbox.messages.value(0),
            compact(R"({"id":"o1","error":{"code":"UNREACHABLE",)"
                    R"("message":"Velto can't reach the server."}})"));
  // Reached again, the same document opens.
  EXPECT_EQ(resultOf(u"library.getDocument"_s, R"({"id":"d1"})").toObject().value(u"id"),
            QJsonValue(u"d1"_s));
}

// Velto may quit while the page waits for a document: the methods go first, then the managers and
// the backend's client, whose request then ends as cancelled. Its answer finds the methods gone:
// nothing of theirs is read again, and nothing is answered for them.
TEST_F(BridgeLibraryMethodsTest, MethodsThatGoWhileADocumentIsFetchedAreNotTouchedAgain) {
  standIn.scriptNext("GET", "/api/v1/documents/d1", {.chunks = {"{}"}, .holdBeforeChunk = 0});
  auto client = std::make_unique<BackendAPIClient>(QUrl(test::toQ(standIn.apiBaseUrl())), *account);
  auto going = std::make_unique<LibraryManager>(*client, *account);
  auto goingMethods = std::make_unique<BridgeMethods>(
      BridgeMethodServices{*account, *usage, *history, *voices, *going, browser, notifications});
  test::RecordingOutbox goingOutbox;
  BridgeDispatcher goingBridge(goingOutbox, [] {});
  goingMethods->install(goingBridge);
  goingBridge.receive(R"({"method":"library.getDocument","id":"q1","params":{"id":"d1"}})");
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return requestsTo("GET", "/api/v1/documents/d1") > 0; }, 10000));
  // The program's order on its way out.
  goingMethods.reset();
  going.reset();
  client.reset();
  // Drains whatever the cancelled request queued; the outbox must still be empty afterwards.
  test::runQueued();
  EXPECT_TRUE(goingOutbox.messages.isEmpty()) << goingOutbox.messages.join(u'\n').toStdString();
  standIn.releaseHeld();
}

}  // namespace
}  // namespace velto
