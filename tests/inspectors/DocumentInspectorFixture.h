#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <memory>
#include <string>

#include "AccountFixture.h"
#include "data/LibraryManager.h"
#include "inspectors/document/DocumentDebugViewModel.h"

namespace velto::test {

// The test user's library, most recently changed first:
//   outline   "Outline" in the folder "Notes": nested headings, a section that ends at once, a
//             heading text used twice, a heading inside a quote, a last heading with nothing
//             after it;
//   second    "Second" at the root: one heading;
//   untyped   "Untyped": no "type" at its top and an object without "type" among its nodes;
//   bare      "Bare": no "content" at all;
//   mixed     "Mixed": a number among its nodes.
inline const std::string kLibrarySeed = R"(
  "folders":[{"id":"notes","name":"Notes"}],
  "documents":[
    {"id":"mixed","name":"Mixed","updated_at":"2024-01-01T00:00:00Z",
     "content_json":{"type":"doc","content":[{"type":"paragraph"},5]}},
    {"id":"bare","name":"Bare","updated_at":"2024-01-02T00:00:00Z","content_json":{"type":"doc"}},
    {"id":"untyped","name":"Untyped","updated_at":"2024-01-03T00:00:00Z",
     "content_json":{"content":[
       {"type":"paragraph","content":[{"type":"text","text":"Kept."}]},
       {"text":"Dropped, no type"},
       {"type":"heading","attrs":{"level":1},"content":[{"type":"text","text":"Kept too"}]}]}},
    {"id":"second","name":"Second","updated_at":"2024-01-04T00:00:00Z",
     "content_json":{"type":"doc","content":[
       {"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"Only"}]},
       {"type":"paragraph","content":[{"type":"text","text":"Body."}]}]}},
    {"id":"outline","name":"Outline","folder_id":"notes","updated_at":"2024-01-05T00:00:00Z",
     "content_json":{"type":"doc","content":[
       {"type":"heading","attrs":{"level":1},"content":[{"type":"text","text":"Intro"}]},
       {"type":"paragraph","content":[{"type":"text","text":"Welcome."}]},
       {"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"Details"}]},
       {"type":"paragraph","content":[{"type":"text","text":"Fine print."}]},
       {"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"Deep"}]},
       {"type":"paragraph","content":[{"type":"text","text":"Deeper text."}]},
       {"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"Empty"}]},
       {"type":"heading","attrs":{"level":1},"content":[{"type":"text","text":"Intro"}]},
       {"type":"paragraph","content":[{"type":"text","text":"Second intro."}]},
       {"type":"blockquote","content":[
         {"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"Quoted"}]},
         {"type":"paragraph","content":[{"type":"text","text":"In a quote."}]}]},
       {"type":"heading","attrs":{"level":1},"content":[{"type":"text","text":"Last"}]}]}}])";

inline const QStringList kLibraryOrder{"outline", "second", "untyped", "bare", "mixed"};

// Every heading id of "Outline", in outline order.
inline const QStringList kOutlineIds{"heading-0-intro", "heading-1-details", "heading-2-deep",
                                     "heading-3-empty", "heading-4-intro",   "heading-5-quoted",
                                     "heading-6-last"};

inline QStringList idsOf(const QList<Document>& documents) {
  QStringList ids;
  for (const Document& document : documents)
    ids.append(document.id);
  return ids;
}

// The real library manager over the account and client, against the seeded stand-in.
class DocumentInspectorFixture : public AccountFixture {
 protected:
  void launchLibrary(const std::string& userData = kLibrarySeed) {
    standIn.seed(std::string(R"({"users":{")") + standin::StandIn::kTestUserId + R"(":{)" +
                 userData + "}}}");
    storeSession(standin::StandIn::kTestUserId);
    launchAccount();
    waitUntilRestored();
    ASSERT_TRUE(account->isAuthenticated());
    library = std::make_unique<LibraryManager>(*backend, *account);
  }

  // Waits until no load of the model runs.
  static void waitForLoad(const DocumentDebugViewModel& model) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isLoading(); }, 20000))
        << "the load did not end";
  }

  // The next document list answers with this page (ids and names only).
  void scriptPage(const QStringList& ids, std::optional<size_t> holdBefore = std::nullopt) {
    QJsonArray documents;
    for (const QString& id : ids) {
      QJsonObject document;
      document.insert(QStringLiteral("id"), id);
      document.insert(QStringLiteral("user_id"),
                      QString::fromStdString(standin::StandIn::kTestUserId));
      document.insert(QStringLiteral("name"), id);
      document.insert(QStringLiteral("content_json"), QJsonObject());
      document.insert(QStringLiteral("created_at"), QStringLiteral("2024-01-01T00:00:00Z"));
      document.insert(QStringLiteral("updated_at"), QStringLiteral("2024-01-01T00:00:00Z"));
      documents.append(document);
    }
    const std::string body = R"({"data":{"documents":)" +
                             QJsonDocument(documents).toJson(QJsonDocument::Compact).toStdString() +
                             R"(,"pagination":{"limit":20,"offset":0,"total":)" +
                             std::to_string(ids.size()) + "}}}";
    standin::ScriptedResponse response;
    if (holdBefore) {
      response.chunks = {body};
      response.holdBeforeChunk = holdBefore;
    } else {
      response.body = body;
    }
    standIn.scriptNext("GET", "/api/v1/documents", response);
  }

  std::unique_ptr<LibraryManager> library;
};

}  // namespace velto::test
