#include <QSignalSpy>

#include "DataFixture.h"
#include "TestSupport.h"
#include "core/Json.h"
#include "data/VeltoHistoryManager.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using test::errorBody;
using test::StandIn;

const std::string kPath = "/api/v1/velto-history";

std::string uuid(int n) {
  return QStringLiteral("00000000-0000-4000-8000-%1")
      .arg(n, 12, 10, QLatin1Char('0'))
      .toStdString();
}

std::string record(int n, const std::string& date = "2024-05-01T10:20:30.123456+00:00") {
  return R"({"id":")" + uuid(n) + R"(","user_id":")" + StandIn::kTestUserId +
         R"(","velto_input":"prompt )" + std::to_string(n) +
         R"(","generated_text":"text","date_generated":")" + date + R"("})";
}

std::string seedOf(int count) {
  std::string history = R"("history":[)";
  for (int n = 1; n <= count; ++n)
    history += (n > 1 ? "," : "") + record(n);
  return history + "]";
}

std::string page(const std::string& records, qint64 limit, bool hasMore) {
  return R"({"data":{"history":[)" + records + R"(],"pagination":{"total":99,"limit":)" +
         std::to_string(limit) + R"(,"offset":0,"hasMore":)" + (hasMore ? "true" : "false") + "}}}";
}

TEST(HistoryDatesTest, OnlyTheOneFormParses) {
  const std::pair<const char*, const char*> dates[] = {
      {"2024-05-01T10:20:30.123456+00:00", "2024-05-01T10:20:30.123Z"},
      {"2024-05-01T10:20:30.123456Z", "2024-05-01T10:20:30.123Z"},
      {"2024-05-01T10:20:30.000001+02:00", "2024-05-01T08:20:30.000Z"},
      {"2024-05-01T23:50:00.000000-01:30", "2024-05-02T01:20:00.000Z"},
      {"2024-05-01T10:20:30+00:00", nullptr},
      {"2024-05-01T10:20:30.123+00:00", nullptr},
      {"2024-05-01T10:20:30.1234567Z", nullptr},
      {"2024-05-01T10:20:30.123456", nullptr},
      {"2024-05-01T10:20:30.123456+0000", nullptr},
      {"2024-02-30T10:20:30.123456Z", nullptr},
      {"2024-05-01 10:20:30.123456Z", nullptr},
  };
  for (const auto& [text, utc] : dates) {
    const auto parsed = parseHistoryDate(QString::fromLatin1(text));
    if (!utc) {
      EXPECT_EQ(parsed, std::nullopt) << text;
      continue;
    }
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed->toUTC().toString(Qt::ISODateWithMs), QString::fromLatin1(utc)) << text;
  }
}

class HistoryTest : public test::DataFixture {
 protected:
  void launch(int records) {
    launchSignedIn(seedOf(records));
    history = std::make_unique<VeltoHistoryManager>(*backend, *account);
  }

  std::unique_ptr<VeltoHistoryManager> history;
};

TEST_F(HistoryTest, RefreshLoadsTheFirstPageAndLoadMoreTheNext) {
  launch(25);
  std::vector<size_t> requestsWhenEmptied;
  QObject::connect(history.get(), &VeltoHistoryManager::recordsChanged, history.get(),
                   [&](const QList<VeltoHistoryEntry>& records) {
                     if (records.isEmpty())
                       requestsWhenEmptied.push_back(requestsFor("GET", kPath).size());
                   });
  test::await(history->refresh());
  EXPECT_EQ(requestsWhenEmptied, std::vector<size_t>{0}) << "emptied before the request";
  ASSERT_EQ(history->records().size(), 20);
  EXPECT_EQ(history->records()[0].id, QUuid::fromString(QString::fromStdString(uuid(1))));
  EXPECT_EQ(history->records()[0].prompt, u"prompt 1"_s);
  EXPECT_EQ(history->records()[0].timestamp,
            QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30, 123), Qt::UTC));
  EXPECT_EQ(history->records()[0].context, std::nullopt);
  EXPECT_EQ(history->currentOffset(), 20);
  EXPECT_TRUE(history->hasMore());
  EXPECT_FALSE(history->isLoading());
  EXPECT_FALSE(history->isLoadingMore());
  EXPECT_EQ(requestsFor("GET", kPath).back().target, kPath + "?offset=0");
  EXPECT_EQ(requestsFor("GET", kPath).back().header("Content-Type"), std::nullopt);

  QSignalSpy loadingMore(history.get(), &VeltoHistoryManager::isLoadingMoreChanged);
  test::await(history->loadMore());
  EXPECT_EQ(requestsFor("GET", kPath).back().target, kPath + "?offset=20");
  EXPECT_EQ(history->records().size(), 25);
  EXPECT_EQ(history->currentOffset(), 40) << "advanced by the server's page size";
  EXPECT_FALSE(history->hasMore());
  ASSERT_EQ(loadingMore.count(), 2);
  EXPECT_TRUE(loadingMore[0][0].toBool());

  test::await(history->loadMore());
  EXPECT_EQ(requestsFor("GET", kPath).size(), 2u) << "no more pages";
}

TEST_F(HistoryTest, OneLoadOfALaterPageAtATime) {
  launch(25);
  test::await(history->refresh());
  standIn.scriptNext("GET", kPath,
                     {.body = page(record(30), 20, true), .delay = std::chrono::milliseconds(300)});
  auto slow = history->loadMore();
  EXPECT_TRUE(history->isLoadingMore());
  test::await(history->loadMore());
  test::await(std::move(slow));
  EXPECT_EQ(requestsFor("GET", kPath).size(), 2u);
  EXPECT_EQ(history->records().size(), 21);
}

TEST_F(HistoryTest, LeavesOutOnlyEntriesItAlreadyHolds) {
  launch(0);
  standIn.scriptNext("GET", kPath, {.body = page(record(1) + "," + record(2), 2, true)});
  test::await(history->refresh());
  // A page may repeat a held entry, and may name a new one twice.
  standIn.scriptNext("GET", kPath,
                     {.body = page(record(2) + "," + record(7) + "," + record(7),
                                   std::numeric_limits<qint64>::max(), true)});
  test::await(history->loadMore());
  standIn.scriptNext("GET", kPath, {.body = page(record(1) + "," + record(8), 1, true)});
  test::await(history->loadMore());
  QStringList prompts;
  for (const auto& entry : history->records())
    prompts.append(entry.prompt);
  EXPECT_EQ(prompts, (QStringList{"prompt 1", "prompt 2", "prompt 7", "prompt 7", "prompt 8"}));
  EXPECT_EQ(history->currentOffset(), std::numeric_limits<qint64>::max()) << "saturated";
}

TEST_F(HistoryTest, AFailedPageLeavesTheListEmptyWithItsText) {
  launch(2);
  struct Case {
    test::ScriptedResponse response;
    const char* error;
  };
  const Case cases[] = {
      {{.body = page(record(1) + "," + record(3, "2024-05-01T10:20:30+00:00"), 20, false)},
       "The data couldn't be read because \"data.history[1].date_generated\" is not a date in the "
       "expected format."},
      {{.body = page(R"({"id":"nope","user_id":")" + uuid(1) +
                         R"(","velto_input":"","generated_text":"","date_generated":"x"})",
                     20, false)},
       "The data couldn't be read because \"data.history[0].id\" is not a UUID."},
      {{.body =
            R"({"data":{"history":[],"pagination":{"total":0,"limit":20,"offset":0,"has_more":false}}})"},
       "The data couldn't be read because \"data.pagination.hasMore\" is missing."},
      {{.status = 500, .body = errorBody("History offline")}, "History offline"},
      {{.status = 500}, "Failed to retrieve history"},
      {{.status = 404}, "Unexpected server response (status code: 404)"},
      {{.status = 400, .body = errorBody("Bad offset")},
       "Unexpected server response (status code: 400)"},
      {{.status = 401}, "Missing or invalid authorization"},
  };
  for (const Case& c : cases) {
    standIn.scriptNext("GET", kPath, c.response);
    // A 401 goes out once more with the renewed session; refused again, it stands.
    if (c.response.status == 401) standIn.scriptNext("GET", kPath, c.response);
    test::await(history->refresh());
    EXPECT_EQ(history->error(), QString::fromUtf8(c.error)) << c.response.status;
    EXPECT_TRUE(history->records().isEmpty());
    EXPECT_TRUE(history->hasMore());
    EXPECT_FALSE(history->isLoading());
    EXPECT_FALSE(history->isLoadingMore());
    EXPECT_EQ(history->currentOffset(), 0);
  }
  test::await(history->refresh());
  EXPECT_EQ(history->error(), std::nullopt);
  EXPECT_EQ(history->records().size(), 2);
}

TEST_F(HistoryTest, WithoutAnAuthClientTheAccountsErrorComesBack) {
  launch(1);
  AuthenticationManager unconfigured({u"YOUR_SUPABASE_URL"_s, QString()}, store, browser);
  BackendAPIClient client(QUrl(test::toQ(standIn.apiBaseUrl())), unconfigured);
  VeltoHistoryManager offline(client, unconfigured);
  standIn.clearRequests();
  test::await(offline.refresh());
  EXPECT_EQ(offline.error(),
            u"Supabase client not initialized. Please check your configuration."_s);
  EXPECT_TRUE(standIn.requests().empty());
}

TEST_F(HistoryTest, AnotherUserStartsWithoutTheHistory) {
  launch(3);
  test::await(history->refresh());
  ASSERT_EQ(history->records().size(), 3);
  signOut();
  EXPECT_TRUE(history->records().isEmpty());
  EXPECT_TRUE(history->hasMore());
  EXPECT_EQ(history->currentOffset(), 0);
}

}  // namespace
}  // namespace velto
