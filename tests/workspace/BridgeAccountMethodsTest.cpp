#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTest>
#include <limits>

#include "BridgeMethodsFixture.h"
#include "core/NotificationNames.h"
#include "workspace/ExternalLinks.h"
#include "workspace/LogLines.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using test::compact;
using test::jsonText;

// The result expected from methods that answer with nothing, and from failures that are reported
// only in the log.
const QJsonValue kNull(QJsonValue::Null);

// A history page of `count` entries ("prompt <first>", ...), with more on the server or not.
// Ids carry hex letters, dates an offset, so that the page's upper-case ids and UTC dates show.
std::string historyPage(const std::string& userId, int count, bool hasMore = true, int first = 0) {
  // Example: i = 29 gives id "abcdef00-0000-4000-8000-000000000029" and date
  // "2025-03-01T14:05:29.250000+01:00", which the page shows as "2025-03-01T13:05:29Z".
  QJsonArray records;
  for (int i = first; i < first + count; ++i) {
    QJsonObject record;
    record.insert(u"id"_s, u"abcdef00-0000-4000-8000-%1"_s.arg(i, 12, 10, QChar(u'0')));
    record.insert(u"user_id"_s, QString::fromStdString(userId));
    record.insert(u"velto_input"_s, u"prompt %1"_s.arg(i));
    record.insert(u"generated_text"_s, u"text %1"_s.arg(i));
    record.insert(u"date_generated"_s,
                  u"2025-03-01T14:05:%1.250000+01:00"_s.arg(i, 2, 10, QChar(u'0')));
    records.append(record);
  }
  QJsonObject pagination;
  // The server's total is count + 15, more than the rows it sends. The tests expect the page's
  // total to be the number of entries held, so this figure must not be passed through.
  pagination.insert(u"total"_s, count + 15);
  pagination.insert(u"limit"_s, count);
  pagination.insert(u"offset"_s, first);
  pagination.insert(u"hasMore"_s, hasMore);
  QJsonObject data;
  data.insert(u"history"_s, records);
  data.insert(u"pagination"_s, pagination);
  QJsonObject body;
  body.insert(u"data"_s, data);
  return QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
}

class BridgeAccountMethodsTest : public test::BridgeMethodsFixture {
 protected:
  // Ids reach the page upper-cased.
  QString pageUserId() const { return QString::fromStdString(userId).toUpper(); }
};

TEST_F(BridgeAccountMethodsTest, TellsThePageWhoIsSignedIn) {
  launch();
  // If userId had no lower-case letters, upper-casing would not show and the id checks would prove
  // nothing.
  ASSERT_NE(pageUserId(), QString::fromStdString(userId)) << "the id must show its case";
  // Params of a method without any are ignored; no display name: the e-mail stands in.
  EXPECT_EQ(jsonText(resultOf(u"auth.getCurrentUser"_s, R"({"id":5})")),
            compact(R"({"id":")" + pageUserId().toUtf8() +
                    R"(","email":"writer@example.com","displayName":"writer@example.com"})"));

  // The auth service failing: null and the reason on standard output, no error reply.
  standIn.scriptNext("GET", "/auth/v1/user", {.status = 500, .body = R"({"msg":"down"})"});
  // Two failures are queued. The direct currentUserId call consumes one and gives the error
  // description for the expected log line; the bridge call is expected to meet the other.
  standIn.scriptNext("GET", "/auth/v1/user", {.status = 500, .body = R"({"msg":"down"})"});
  const Result<QString> failure = test::await(account->currentUserId());
  ASSERT_FALSE(failure.has_value());
  // Cleared so that the log check sees only lines written during the bridge call.
  log.clear();
  EXPECT_EQ(resultOf(u"auth.getCurrentUser"_s), kNull);
  EXPECT_TRUE(log.contains(workspace_log::currentUserUnknown(failure.error().description())))
      << log.lines().join(u'\n').toStdString();

  signOut();
  EXPECT_EQ(resultOf(u"auth.getCurrentUser"_s), kNull);
}

TEST_F(BridgeAccountMethodsTest, SignsOutOrTellsWhyNot) {
  launch();
  // An account whose service is not configured has no client to sign out of.
  AuthenticationManager unconfigured({}, store, browser);
  BridgeMethods bare({unconfigured, *usage, *history, *voices, *library, browser, notifications});
  test::RecordingOutbox bareOutbox;
  BridgeDispatcher bareBridge(bareOutbox, [] {});
  bare.install(bareBridge);
  // The reply is read from bareOutbox, matched by the id "s1"; it is an error object, not a
  // result.
  bareBridge.receive(R"({"method":"auth.signOut","id":"s1"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !bareOutbox.messages.isEmpty(); }, 10000));
  EXPECT_EQ(
      bareOutbox.messages,
      QStringList{compact(
          R"({"id":"s1","error":{"code":"INTERNAL_ERROR",)"
          R"("message":"Supabase client not initialized. Please check your configuration."}})")});

  EXPECT_EQ(resultOf(u"auth.signOut"_s), kNull);
  EXPECT_EQ(requestsTo("POST", "/auth/v1/logout"), 1u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !account->isAuthenticated(); }, 10000));
}

TEST_F(BridgeAccountMethodsTest, HistoryWindowsTheEntriesItHolds) {
  launch();
  standIn.scriptNext("GET", "/api/v1/velto-history",
                     {.body = historyPage(userId, 30, /*hasMore=*/false)});
  struct Case {
    const char* name;
    std::optional<QByteArray> params;
    int first;
    int count;
  };
  // Params are the offset and limit into the 30 held entries, and the window is clipped to [0,
  // 30). Offset -5 with limit 10 covers [-5, 5) and yields 0..4. An offset that is not a whole
  // number, is too large, or is given as a string counts as 0. A limit that is not a whole number
  // is dropped, so offset 2 with limit 3.5 yields the 28 entries from 2. Huge ends do not
  // overflow: they simply give nothing.
  const QList<Case> cases = {
      {"no params", std::nullopt, 0, 30},
      {"null params", "null", 0, 30},
      {"params that are no object", "[20, 5]", 0, 30},
      {"the last ten", R"({"offset":20,"limit":50})", 20, 10},
      {"offset at the end", R"({"offset":30})", 0, 0},
      {"a negative limit", R"({"limit":-1})", 0, 0},
      {"an offset written as a string", R"({"offset":"20"})", 0, 30},
      {"whole numbers written with a fraction", R"({"offset":3.0,"limit":2.0})", 3, 2},
      {"a fractional limit", R"({"offset":2,"limit":3.5})", 2, 28},
      {"an offset beyond the integers", R"({"offset":1e20,"limit":1})", 0, 1},
      {"a negative offset", R"({"offset":-5,"limit":10})", 0, 5},
      {"the largest offset", R"({"offset":9223372036854775807})", 0, 0},
      {"an end beyond the integers",
       R"({"offset":9223372036854775807,"limit":9223372036854775807})", 0, 0},
      {"the smallest offset", R"({"offset":-9223372036854775808,"limit":-1})", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QJsonObject page = resultOf(u"history.getHistory"_s, c.params).toObject();
    EXPECT_EQ(page.value(u"hasMore"), QJsonValue(false));
    EXPECT_EQ(page.value(u"total"), QJsonValue(30));
    const QJsonArray entries = page.value(u"entries").toArray();
    ASSERT_EQ(entries.size(), c.count);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(entries[i].toObject().value(u"veltoInput").toString(),
                u"prompt %1"_s.arg(c.first + i));
    }
  }
  // The empty list was loaded once; with nothing more on the server the held one is paged as
  // it is.
  EXPECT_EQ(requestsTo("GET", "/api/v1/velto-history"), 1u);

  const QJsonArray last =
      resultOf(u"history.getHistory"_s, R"({"offset":29})").toObject().value(u"entries").toArray();
  // The page's form of an entry: ids are upper-cased, keys are camelCase, and the date is
  // converted from +01:00 to UTC, with the fraction dropped.
  EXPECT_EQ(jsonText(last), compact(R"([{"id":"ABCDEF00-0000-4000-8000-000000000029","userId":")" +
                                    pageUserId().toUtf8() +
                                    R"(","veltoInput":"prompt 29","generatedText":"text 29",)"
                                    R"("dateGenerated":"2025-03-01T13:05:29Z"}])"));
}

// The server pages by 20. A window past what the manager holds loads the next pages first, as
// many as it needs, while the server has more.
TEST_F(BridgeAccountMethodsTest, HistoryLoadsThePagesAWindowNeeds) {
  std::string entries;
  for (int i = 0; i < 45; ++i) {
    entries += (i ? "," : "") + std::string(R"({"velto_input":"prompt )") + std::to_string(i) +
               R"(","date_generated":"2025-03-01T14:05:09.000000Z"})";
  }
  // 45 entries are seeded; the server sends them 20 at a time.
  launch(R"("history":[)" + entries + "]");
  struct Case {
    const char* name;
    const char* params;
    int first;
    int count;
    bool hasMore;
    int total;
    size_t requests;  // pages asked of the server so far
  };
  // Trace: the first call loads page one (0..19). Windows inside it, or empty ones past it, load
  // nothing. Offset 20 loads page two, so the total becomes 40. Offset 35 with limit 20 needs
  // entries up to 54, which loads page three with only 5 rows: total 45, hasMore false, and 10
  // entries from 35.
  const QList<Case> cases = {
      {"the first page", R"({"offset":0,"limit":20})", 0, 20, true, 20, 1},
      {"a window inside what is held", R"({"offset":5,"limit":10})", 5, 10, true, 20, 1},
      {"a limit of none past the end", R"({"offset":30,"limit":0})", 0, 0, true, 20, 1},
      {"a negative limit past the end", R"({"offset":30,"limit":-5})", 0, 0, true, 20, 1},
      {"the next page", R"({"offset":20,"limit":20})", 20, 20, true, 40, 2},
      {"a window across the server's end", R"({"offset":35,"limit":20})", 35, 10, false, 45, 3},
      {"past the end, with nothing more", R"({"offset":45,"limit":20})", 0, 0, false, 45, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QJsonObject page = resultOf(u"history.getHistory"_s, QByteArray(c.params)).toObject();
    EXPECT_EQ(page.value(u"hasMore"), QJsonValue(c.hasMore));
    EXPECT_EQ(page.value(u"total"), QJsonValue(c.total));
    const QJsonArray got = page.value(u"entries").toArray();
    ASSERT_EQ(got.size(), c.count);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(got[i].toObject().value(u"veltoInput").toString(), u"prompt %1"_s.arg(c.first + i));
    }
    EXPECT_EQ(requestsTo("GET", "/api/v1/velto-history"), c.requests);
  }
}

// A next page that fails, or one on its way for another request, never makes a window load a
// page twice or wrongly: the window gets what is held, and a later one loads it.
TEST_F(BridgeAccountMethodsTest, HistoryWindowsPastAFailedOrSharedPage) {
  std::string entries;
  for (int i = 0; i < 45; ++i) {
    entries += (i ? "," : "") + std::string(R"({"velto_input":"prompt )") + std::to_string(i) +
               R"(","date_generated":"2025-03-01T14:05:09.000000Z"})";
  }
  launch(R"("history":[)" + entries + "]");
  // Holds the first page of 20 before the next page is made to fail.
  ASSERT_EQ(resultOf(u"history.getHistory"_s, R"({"limit":20})")
                .toObject()
                .value(u"entries")
                .toArray()
                .size(),
            20);

  // The failed page leaves the held 20 unchanged, so the window past them is empty, hasMore stays
  // true and the total stays 20; the failed request still counts.
  standIn.scriptNext("GET", "/api/v1/velto-history", {.status = 500, .body = R"({"error":"x"})"});
  QJsonObject page = resultOf(u"history.getHistory"_s, R"({"offset":20,"limit":20})").toObject();
  EXPECT_EQ(page.value(u"entries").toArray().size(), 0);
  EXPECT_EQ(page.value(u"hasMore"), QJsonValue(true));
  EXPECT_EQ(page.value(u"total"), QJsonValue(20));
  EXPECT_EQ(requestsTo("GET", "/api/v1/velto-history"), 2u);

  // Two windows ask for the same next page at once: it is asked of the server once, and both
  // get it.
  standIn.scriptNext(
      "GET", "/api/v1/velto-history",
      {.body = historyPage(userId, 20, true, 20), .delay = std::chrono::milliseconds(300)});
  const qsizetype before = outbox.messages.size();
  // Both calls go to the dispatcher without waiting, so each would need the same next page at the
  // same time.
  dispatcher->receive(
      R"({"method":"history.getHistory","id":"a","params":{"offset":20,"limit":20}})");
  dispatcher->receive(
      R"({"method":"history.getHistory","id":"b","params":{"offset":30,"limit":5}})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.messages.size() - before >= 2; }, 10000));
  for (const QString& message : postedSince(before)) {
    const QJsonObject answer = QJsonDocument::fromJson(message.toUtf8()).object();
    const QJsonArray got = answer.value(u"result").toObject().value(u"entries").toArray();
    // Replies may come in either order, so each one is told apart by its id.
    const bool first = answer.value(u"id") == QJsonValue(u"a"_s);
    SCOPED_TRACE(first ? "a" : "b");
    ASSERT_EQ(got.size(), first ? 20 : 5);
    EXPECT_EQ(got[0].toObject().value(u"veltoInput").toString(),
              first ? u"prompt 20"_s : u"prompt 30"_s);
  }
  // Three in all: the first page, the failed page, and one shared request for both windows.
  EXPECT_EQ(requestsTo("GET", "/api/v1/velto-history"), 3u);
}

TEST_F(BridgeAccountMethodsTest, UsageIsWhatTheManagerHoldsAfterItsFetch) {
  launch();
  // An answer that cannot be read: nothing held yet, so zeros. (A dropped connection is the
  // client's own test; here the network layer may resend a dropped GET on a fresh connection.)
  standIn.scriptNext("GET", "/api/v1/usage/limit", {.status = 200, .body = "<html>"});
  // An unreadable body with status 200 still fails, and with nothing held the figures are zeros.
  EXPECT_EQ(jsonText(resultOf(u"usage.getCurrentUsage"_s)),
            compact(R"({"used":0,"limit":0,"percentage":0})"));

  standIn.setUsage(userId, {.remaining = 75, .quota = 100, .currentUsage = 25});
  // percentage is used / limit as a fraction: 25 / 100 = 0.25.
  const QString figures = compact(R"({"used":25,"limit":100,"percentage":0.25})");
  EXPECT_EQ(jsonText(resultOf(u"usage.getCurrentUsage"_s)), figures);
  // The service down again: the figures held.
  standIn.scriptNext("GET", "/api/v1/usage/limit", {.status = 503, .body = "{}"});
  EXPECT_EQ(jsonText(resultOf(u"usage.getCurrentUsage"_s)), figures);
  // One request per call: usage is fetched again each time, and a failure falls back to the held
  // figures.
  EXPECT_EQ(requestsTo("GET", "/api/v1/usage/limit"), 3u);
}

TEST_F(BridgeAccountMethodsTest, OpensOnlyWebAndMailLinks) {
  launch();
  const QString invalid = u"INVALID_PARAMS: Invalid URL parameter"_s;
  // Refused: absent or null params, an object instead of a string, an empty string, other schemes,
  // an https URL without a host, and a path containing a space.
  const QList<std::optional<QByteArray>> refused = {
      std::nullopt,
      "null",
      R"({"url":"https://example.com"})",
      R"("")",
      R"x("javascript:alert(1)")x",
      R"("file:///etc/passwd")",
      R"("rizoder://auth#access_token=x&refresh_token=y")",
      R"("data:text/html,x")",
      R"("https://")",
      R"("https://example.com/a b")",
  };
  for (const auto& params : refused) {
    SCOPED_TRACE(params.value_or("absent").toStdString());
    EXPECT_EQ(resultOf(u"app.openExternalUrl"_s, params), QJsonValue(invalid));
  }
  // Refused links never reach the browser.
  EXPECT_TRUE(browser.requestedUrls().isEmpty());

  for (const char* link :
       {"https://example.com/a?b", "http://example.com", "mailto:a@example.com"}) {
    SCOPED_TRACE(link);
    EXPECT_EQ(resultOf(u"app.openExternalUrl"_s, '"' + QByteArray(link) + '"'), kNull);
  }
  EXPECT_EQ(browser.requestedUrls(),
            (QList<QUrl>{QUrl(u"https://example.com/a?b"_s), QUrl(u"http://example.com"_s),
                         QUrl(u"mailto:a@example.com"_s)}));

  // No browser to ask: still null, and the line tells it without the path.
  browser.setRefusing(true);
  log.clear();
  // The link carries a token, so the log line must use its redacted form.
  EXPECT_EQ(resultOf(u"app.openExternalUrl"_s, R"("https://example.com/private?token=x")"), kNull);
  EXPECT_TRUE(log.contains(workspace_log::bridgeLinkNotOpened(
      Log::redactUrl(QUrl(u"https://example.com/private?token=x"_s)))));
  EXPECT_FALSE(log.lines().join(u'\n').contains(u"token=x"_s));
}

TEST_F(BridgeAccountMethodsTest, AsksForThePermissionsWindow) {
  launch();
  int asked = 0;
  // Counts each time the permissions-window notification is posted.
  notifications.observe(notification::kOpenPermissionsWindow, &notifications,
                        [&asked](const Notification&) { ++asked; });
  EXPECT_EQ(resultOf(u"app.openPermissions"_s, "null"), kNull);
  EXPECT_EQ(asked, 1);
}

// The managers drop a user's data when the user leaves, also data still on its way: the next
// user's page never sees any of it.
TEST_F(BridgeAccountMethodsTest, ANewUserNeverSeesThePreviousUsersData) {
  // User A owns one of each kind of data, so each read below has a mark to look for.
  launch(R"("voices":[{"id":"voice-a","voice_group_id":"ga","version":1,"voice_builder_id":"ba",
                      "raw_data":{"name":"A's voice"}}],
            "voice_builders":[{"id":"ba","raw_data":{"name":"A's builder"}}],
            "folders":[{"id":"folder-a","name":"A's folder"}],
            "documents":[{"id":"doc-a","folder_id":"folder-a","name":"A's document",
                          "content_json":{"type":"doc"}}])");
  // One page of 3 history entries, with more on the server.
  standIn.scriptNext("GET", "/api/v1/velto-history", {.body = historyPage(userId, 3)});
  const QList<QString> reads = {u"history.getHistory"_s, u"voices.getAllVoices"_s,
                                u"voices.getAllVoiceBuilders"_s, u"library.getFolders"_s,
                                u"library.getDocuments"_s};
  QString seenByA;
  // Concatenates everything the page reads for A, so one contains() per mark checks every method
  // at once.
  for (const QString& method : reads)
    seenByA += jsonText(resultOf(method));
  for (const char* mark : {"prompt 0", "voice-a", "A's builder", "folder-a", "doc-a"}) {
    ASSERT_TRUE(seenByA.contains(QLatin1String(mark))) << mark;
  }

  // A's voice list is still on its way when A leaves and B arrives.
  const std::string lateVoices =
      R"({"data":{"voices":[{"id":"voice-a","user_id":")" + userId +
      R"(","voice_group_id":"ga","version":1,"voice_builder_id":"ba",)"
      R"("created_at":"2024-01-01T00:00:00.000000Z","updated_at":"2024-01-01T00:00:00.000000Z",)"
      R"("raw_data":{"name":"A's voice"}}]}})";
  // The 1.5 s delay keeps A's voice list on its way while the sign-out and sign-in below happen.
  standIn.scriptNext("GET", "/api/v1/voice",
                     {.body = lateVoices, .delay = std::chrono::milliseconds(1500)});
  const qsizetype before = outbox.messages.size();
  dispatcher->receive(R"({"method":"voices.getAllVoices","id":"late"})");
  // The second voice request is the late one; the first came from the reads above. Waiting for it
  // makes sure it was sent while A was signed in.
  ASSERT_TRUE(QTest::qWaitFor([&] { return requestsTo("GET", "/api/v1/voice") == 2; }, 10000));
  const std::string userB =
      standIn.createUser({.email = "reader@example.com", .displayName = "Bea"});
  standIn.seed(R"({"users":{")" + userB +
               R"(":{"folders":[{"id":"folder-b","name":"B's folder"}]}}})");
  signOut();
  signIn(userB);

  QString seenByB;
  // Waits until the late reply has been posted to the page, so that what it carries is checked as
  // well.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return postedSince(before).join(u'\n').contains(uR"("id":"late")"_s); }, 10000));
  for (const QString& method : reads)
    seenByB += jsonText(resultOf(method));
  seenByB += postedSince(before).join(u'\n');
  EXPECT_TRUE(seenByB.contains(u"folder-b"_s));
  // "prompt" matches any history entry, and "A's" matches any of A's names.
  for (const char* mark : {"prompt", "voice-a", "folder-a", "doc-a", "A's"}) {
    EXPECT_FALSE(seenByB.contains(QLatin1String(mark))) << mark;
  }
}

}  // namespace
}  // namespace velto
