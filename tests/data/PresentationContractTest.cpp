#include "DataFixture.h"
#include "PublishedProperties.h"
#include "TestSupport.h"
#include "core/NotificationCenter.h"
#include "data/LibraryManager.h"
#include "data/VeltoHistoryManager.h"
#include "data/VoiceManager.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using test::errorBody;
using test::StandIn;

// Builds the seed's history member from count records joined by commas, each with a fixed-width
// id: n = 7 gives an id ending in 000000000007, and count 0 gives an empty array.
std::string historySeed(int count) {
  std::string history = R"("history":[)";
  for (int n = 1; n <= count; ++n) {
    history += std::string(n > 1 ? "," : "") + R"({"id":"00000000-0000-4000-8000-)" +
               QStringLiteral("%1").arg(n, 12, 10, QLatin1Char('0')).toStdString() +
               R"(","user_id":")" + StandIn::kTestUserId +
               R"(","velto_input":"p","generated_text":"t",)" +
               R"("date_generated":"2024-05-01T10:20:30.123456+00:00"})";
  }
  return history + "]";
}

class PresentationContractTest : public test::DataFixture {};

// A view binds to the managers' properties: each has a change signal, and in the signal's slot
// reading the property gives the new value.
TEST_F(PresentationContractTest, TheDataManagersPublishEachValueOnceStored) {
  // The raw string ends with a comma so the history member built by historySeed can follow it
  // directly.
  launchSignedIn(R"("folders":[{"id":"folder-a","name":"A"}],
                    "documents":[{"id":"d1","folder_id":"folder-a","name":"One"}],
                    "voices":[{"id":"voice-1","voice_group_id":"g1","voice_builder_id":"b1",
                               "raw_data":{"name":"N"}}],
                    "voice_builders":[{"id":"b1","updated_at":"2024-01-01T00:00:00.000000Z"}],)" +
                 historySeed(25));
  LibraryManager library(*backend, *account);
  NotificationCenter notifications;
  VoiceManager voices(*backend, *account, notifications);
  VeltoHistoryManager history(*backend, *account);

  // Each manager with the properties the steps below change (the library's offset is always
  // the first page's).
  const std::pair<QObject*, QStringList> managers[] = {
      {&library,
       {"documents", "folders", "selectedDocumentId", "isLoading", "error", "totalDocuments"}},
      {&voices, {"voices", "voiceBuilders", "isLoading", "error"}},
      {&history, {"records", "hasMore", "isLoading", "isLoadingMore", "error", "currentOffset"}},
  };
  // The watchers are attached before the first load, so no change made by the steps below goes
  // unseen.
  std::vector<std::unique_ptr<test::PublishedProperties>> watched;
  for (const auto& [manager, changed] : managers) {
    watched.push_back(std::make_unique<test::PublishedProperties>(*manager));
  }

  // Each area loads, then fails once; the sign-out clears it all.
  test::await(library.loadFolders());
  test::await(library.loadDocuments(std::nullopt, std::nullopt,
                                    DocumentQueryParameters::DocumentOrderBy::recent));
  ASSERT_TRUE(test::await(library.createDocument({}, std::nullopt)));
  standIn.scriptNext("GET", "/api/v1/folders", {.status = 500, .body = errorBody("Down")});
  test::await(library.loadFolders());

  test::await(voices.loadVoices());
  test::await(voices.refreshVoiceBuilders());
  standIn.scriptNext("GET", "/api/v1/voice", {.status = 500, .body = errorBody("Down")});
  test::await(voices.loadVoices());

  test::await(history.refresh());
  test::await(history.loadMore());
  // The refresh and one more page must have drained the 25 seeded records, so the paging flags
  // have also reached their end values.
  ASSERT_FALSE(history.hasMore());
  standIn.scriptNext("GET", "/api/v1/velto-history", {.status = 500});
  test::await(history.refresh());
  // All three errors must be set, so the failure path of each manager, and the error property's
  // notifications, are part of what gets checked.
  ASSERT_TRUE(library.error() && voices.error() && history.error());
  signOut();

  // watched was filled in the order of managers, so index i pairs each watcher with its own
  // manager's changed properties.
  for (size_t i = 0; i < std::size(managers); ++i) {
    EXPECT_TRUE(watched[i]->allNotify());
    EXPECT_TRUE(watched[i]->readNewValuesOnNotify(managers[i].second));
  }
}

}  // namespace
}  // namespace velto
