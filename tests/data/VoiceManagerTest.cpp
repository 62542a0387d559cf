#include <QRegularExpression>
#include <QSignalSpy>
#include <ctime>

#include "DataFixture.h"
#include "TestSupport.h"
#include "core/Json.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "data/HistoryRecords.h"
#include "data/VoiceManager.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using test::errorBody;
using test::outcome;
using test::ScriptedResponse;

// builder-new has the later updated_at, which is why fetched builders come back as builder-new
// then builder-old; voice-1's raw data holds both name and tone, which the raw-data merge of
// updateVoice relies on.
const std::string kVoices = R"(
  "voices":[{"id":"voice-1","voice_group_id":"g1","voice_builder_id":"builder-old",
             "raw_data":{"name":"N","tone":"warm"}},
            {"id":"voice-2","voice_group_id":"g2","voice_builder_id":"builder-new",
             "raw_data":{"name":"M"}}],
  "voice_builders":[{"id":"builder-old","updated_at":"2024-01-01T00:00:00.000000Z"},
                    {"id":"builder-new","updated_at":"2024-06-01T00:00:00.000000Z",
                     "raw_data":{"name":"New"}}])";

// Makes a builder from an id, an update time and raw data, with fixed values for the other fields;
// builders with the same id and time compare equal whatever their raw data, so these are the parts
// the tests vary.
VoiceBuilder builder(const char* id, const char* updatedAt, RawData rawData = {}) {
  return VoiceBuilder{QString::fromLatin1(id),        u"u"_s,       u"c"_s,
                      QString::fromLatin1(updatedAt), std::nullopt, std::move(rawData)};
}

// Collects each record's id in order, for any range whose elements have an id member; an empty
// range gives an empty list.
QStringList idsOf(const auto& records) {
  QStringList ids;
  for (const auto& record : records)
    ids.append(record.id);
  return ids;
}

// One value per manager call, so a table of cases can name a call and run can perform it.
enum class Operation {
  fetchVoices,
  fetchVoiceBuilders,
  createVoiceBuilder,
  generateVoice,
  updateVoiceBuilder,
  updateVoice,
  deleteVoice,
  deleteVoiceBuilder,
};

class VoiceManagerTest : public test::DataFixture {
 protected:
  void SetUp() override {
    launchSignedIn(kVoices);
    // Created only after the signed-in launch, on the fixture's backend and account, and posting
    // through this test's own notification center.
    voices = std::make_unique<VoiceManager>(*backend, *account, notifications);
    // A voices notification must carry no object; every one posted is counted, so tests can tell
    // how many assignments happened.
    notifications.observe(notification::kVoicesChanged, &observer, [this](const Notification& n) {
      EXPECT_EQ(n.object, QVariant());
      ++voicesPosted;
    });
    notifications.observe(notification::kVoiceBuildersChanged, &observer,
                          [this](const Notification&) { ++buildersPosted; });
  }

  // Each operation gets fixed arguments aimed at the seeded builder-old and voice-1, so the
  // scripted response, not the arguments, decides the outcome.
  QString run(Operation operation) {
    switch (operation) {
      case Operation::fetchVoices:
        return outcome(test::await(voices->fetchVoices()));
      case Operation::fetchVoiceBuilders:
        return outcome(test::await(voices->fetchVoiceBuilders()));
      case Operation::createVoiceBuilder:
        return outcome(test::await(voices->createVoiceBuilder()));
      case Operation::generateVoice:
        return outcome(test::await(voices->generateVoice(u"builder-old"_s)));
      case Operation::updateVoiceBuilder:
        return outcome(test::await(
            voices->updateVoiceBuilder(u"builder-old"_s, u"Mine"_s, RawData{{u"a"_s, true}})));
      case Operation::updateVoice:
        return outcome(
            test::await(voices->updateVoice(u"voice-1"_s, RawData{{u"tone"_s, u"dry"_s}})));
      case Operation::deleteVoice:
        return outcome(test::await(voices->deleteVoice(u"voice-1"_s)));
      case Operation::deleteVoiceBuilder:
        return outcome(test::await(voices->deleteVoiceBuilder(u"builder-old"_s)));
    }
    // Reached only by a value outside the enum, since every case returns.
    return {};
  }

  NotificationCenter notifications;
  QObject observer;
  int voicesPosted = 0;
  int buildersPosted = 0;
  std::unique_ptr<VoiceManager> voices;
};

TEST_F(VoiceManagerTest, SendsEachRequestAsTheBackendExpects) {
  auto created = test::await(voices->createVoiceBuilder());
  ASSERT_TRUE(created) << outcome(created).toStdString();
  auto request = requestsFor("POST", "/api/v1/voice-builder").back();
  // Creating a builder sends no body and therefore no Content-Type, while each edit below sends
  // JSON.
  EXPECT_EQ(request.body, "");
  EXPECT_EQ(request.header("Content-Type"), std::nullopt);

  ASSERT_TRUE(
      test::await(voices->updateVoiceBuilder(*created, u"Mine"_s, RawData{{u"tone"_s, u"dry"_s}})));
  request = requestsFor("PATCH", "/api/v1/voice-builder").back();
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  // Compared as parsed objects, so the member order of the body does not matter here.
  EXPECT_EQ(test::jsonObject(request.body),
            test::jsonObject(R"({"voiceBuilderId":")" + created->toStdString() +
                             R"(","name":"Mine","raw_data":{"tone":"dry"}})"));

  auto group = test::await(voices->generateVoice(*created));
  ASSERT_TRUE(group) << outcome(group).toStdString();
  EXPECT_EQ(requestsFor("POST", "/api/v1/voice-builder/generate").back().body,
            R"({"voiceBuilderId":")" + created->toStdString() + R"("})");
  auto fetched = test::await(voices->fetchVoices());
  ASSERT_TRUE(fetched);
  // The two seeded voices plus the one generated from the new builder; it is expected last, with
  // the group id generateVoice returned and the name set by the update above.
  ASSERT_EQ(fetched->size(), 3);
  EXPECT_EQ(fetched->last().voiceGroupId, *group);
  EXPECT_EQ(fetched->last().rawData.value(u"name"_s), RawValue(u"Mine"_s));

  ASSERT_TRUE(test::await(voices->updateVoice(u"voice-2"_s, RawData{{u"n"_s, qint64(2)}})));
  // Compared as exact text, so here the member order of the body counts.
  EXPECT_EQ(requestsFor("PATCH", "/api/v1/voice").back().body,
            R"({"raw_data":{"n":2},"voiceVersionId":"voice-2"})");

  ASSERT_TRUE(test::await(voices->deleteVoice(u"voice-2"_s)));
  request = requestsFor("DELETE", "/api/v1/voice").back();
  EXPECT_EQ(request.body, R"({"voiceVersionId":"voice-2"})");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  ASSERT_TRUE(test::await(voices->deleteVoiceBuilder(*created)));
  EXPECT_EQ(requestsFor("DELETE", "/api/v1/voice-builder").back().body,
            R"({"voiceBuilderId":")" + created->toStdString() + R"("})");
  // deleteVoice removed voice-2 from the list fetchVoices had assigned, which leaves voice-1 and
  // the generated voice.
  EXPECT_EQ(idsOf(voices->voices()), (QStringList{"voice-1", fetched->last().id}));
}

TEST_F(VoiceManagerTest, MapsStatusesByTheOperationsTables) {
  struct Case {
    Operation operation;
    ScriptedResponse response;
    const char* expected;
  };
  const char* plainText = "text/plain";
  // The table shows the mapping per operation. 201 and 204 count as unexpected. A 400 body message
  // is used, with its details appended as in Bad tone: x, y, except for fetchVoices and
  // createVoiceBuilder. A 404 has its own message only for the two deletes. A 500 gives the
  // operation's own message, but updateVoice takes the body's.
  const Case cases[] = {
      {Operation::createVoiceBuilder,
       {.status = 201, .body = R"({"data":{"voiceBuilderId":"b"}})"},
       "Unexpected server response (status code: 201)"},
      {Operation::deleteVoice, {.status = 204}, "Unexpected server response (status code: 204)"},
      {Operation::fetchVoices,
       {.status = 400, .body = errorBody("Bad")},
       "Unexpected server response (status code: 400)"},
      {Operation::createVoiceBuilder,
       {.status = 400, .body = errorBody("Bad")},
       "Unexpected server response (status code: 400)"},
      {Operation::updateVoice,
       {.status = 400, .body = errorBody("Bad tone", R"(["x","y"])")},
       "Bad tone: x, y"},
      {Operation::generateVoice,
       {.status = 400, .body = errorBody("Empty builder")},
       "Empty builder"},
      {Operation::deleteVoiceBuilder, {.status = 400, .body = errorBody("No id")}, "No id"},
      {Operation::deleteVoiceBuilder, {.status = 404}, "Voice builder not found"},
      {Operation::deleteVoice, {.status = 404}, "Voice not found"},
      {Operation::updateVoiceBuilder,
       {.status = 404},
       "Unexpected server response (status code: 404)"},
      {Operation::fetchVoiceBuilders,
       {.status = 404},
       "Unexpected server response (status code: 404)"},
      {Operation::fetchVoices, {.status = 401}, "Missing or invalid authorization"},
      {Operation::generateVoice, {.status = 403}, "Invalid authentication token"},
      {Operation::fetchVoices,
       {.status = 500, .body = "down", .contentType = plainText},
       "Failed to retrieve voices"},
      {Operation::fetchVoiceBuilders, {.status = 500}, "Failed to retrieve voice builders"},
      {Operation::createVoiceBuilder, {.status = 500}, "Failed to create voice builder"},
      {Operation::generateVoice, {.status = 500}, "Failed to generate voice"},
      {Operation::updateVoiceBuilder, {.status = 500}, "Failed to update voice builder"},
      {Operation::updateVoice, {.status = 500, .body = errorBody("Disk full")}, "Disk full"},
      {Operation::deleteVoice, {.status = 500}, "Failed to delete voice"},
      {Operation::deleteVoiceBuilder, {.status = 500}, "Failed to delete voice builder"},
      {Operation::updateVoice, {.status = 429}, "Unexpected server response (status code: 429)"},
  };
  // Gives the method and path each operation hits, so a case's response is scripted on exactly
  // that endpoint; at throws for an operation left out.
  const std::map<Operation, std::pair<const char*, const char*>> endpointsOf = {
      {Operation::fetchVoices, {"GET", "/api/v1/voice"}},
      {Operation::fetchVoiceBuilders, {"GET", "/api/v1/voice-builder"}},
      {Operation::createVoiceBuilder, {"POST", "/api/v1/voice-builder"}},
      {Operation::generateVoice, {"POST", "/api/v1/voice-builder/generate"}},
      {Operation::updateVoiceBuilder, {"PATCH", "/api/v1/voice-builder"}},
      {Operation::updateVoice, {"PATCH", "/api/v1/voice"}},
      {Operation::deleteVoice, {"DELETE", "/api/v1/voice"}},
      {Operation::deleteVoiceBuilder, {"DELETE", "/api/v1/voice-builder"}},
  };
  // The lists are loaded first, so the end of the test can show that the failures left them as
  // they were.
  test::await(voices->fetchVoices());
  test::await(voices->fetchVoiceBuilders());
  const auto voicesBefore = voices->voices();
  const auto buildersBefore = voices->voiceBuilders();
  // The counters restart after the loads, so only notifications from the failing cases would show.
  voicesPosted = buildersPosted = 0;
  for (const Case& c : cases) {
    const auto& [method, path] = endpointsOf.at(c.operation);
    standIn.scriptNext(method, path, c.response);
    // A 401 goes out once more with the renewed session; refused again, it stands.
    if (c.response.status == 401) standIn.scriptNext(method, path, c.response);
    EXPECT_EQ(run(c.operation), QString::fromUtf8(c.expected))
        << method << ' ' << path << ' ' << c.response.status;
  }
  EXPECT_EQ(idsOf(voices->voices()), idsOf(voicesBefore)) << "failures change nothing";
  EXPECT_EQ(voices->voiceBuilders(), buildersBefore);
  EXPECT_EQ(voicesPosted + buildersPosted, 0);
  EXPECT_EQ(voices->error(), std::nullopt) << "the operations leave error alone";

  // A 400 whose body is not JSON yields a decoding error rather than a message.
  standIn.scriptNext("PATCH", "/api/v1/voice", {.status = 400, .body = "nope"});
  auto undecodable = test::await(voices->updateVoice(u"voice-1"_s, {}));
  ASSERT_FALSE(undecodable);
  EXPECT_TRUE(undecodable.error().is<json::DecodingError>());
}

TEST_F(VoiceManagerTest, WithoutATokenNothingIsSent) {
  signOut();
  // Requests made during sign-out are cleared, so only the operations below could add any.
  standIn.clearRequests();
  for (auto operation :
       {Operation::fetchVoices, Operation::createVoiceBuilder, Operation::deleteVoiceBuilder}) {
    EXPECT_EQ(run(operation), u"User is not authenticated. Please sign in."_s);
  }
  EXPECT_TRUE(standIn.requests().empty());
}

TEST_F(VoiceManagerTest, EveryAssignmentPostsItsNotification) {
  auto builders = test::await(voices->fetchVoiceBuilders());
  ASSERT_TRUE(builders);
  EXPECT_EQ(idsOf(*builders), (QStringList{"builder-new", "builder-old"})) << "newest first";
  EXPECT_EQ(voices->voiceBuilders(), *builders);
  // The fetch both returns the sorted list and assigns it, posting once.
  EXPECT_EQ(buildersPosted, 1);

  // The spy starts after the builder fetch, so it counts only the voice fetch and the delete
  // below.
  QSignalSpy changed(voices.get(), &VoiceManager::voicesChanged);
  test::await(voices->fetchVoices());
  EXPECT_EQ(voicesPosted, 1);
  // A success with empty data, for an id the list does not hold.
  standIn.scriptNext("DELETE", "/api/v1/voice", {.body = R"({"data":{}})"});
  ASSERT_TRUE(test::await(voices->deleteVoice(u"unknown"_s)));
  EXPECT_EQ(idsOf(voices->voices()), (QStringList{"voice-1", "voice-2"}));
  EXPECT_EQ(voicesPosted, 2) << "also when nothing matched";
  EXPECT_EQ(changed.count(), 2);
}

TEST_F(VoiceManagerTest, MergesAFreshBuilderList) {
  // The first merge fills the list; the count restarts after it, so only the second merge's post
  // is counted.
  voices->mergeVoiceBuilders({builder("aaaaaaaa-1", "t1"), builder("bbbbbbbb-2", "t1")});
  buildersPosted = 0;
  voices->mergeVoiceBuilders({builder("bbbbbbbb-2", "t2"), builder("cccccccc-3", "t3")});
  // aaaaaaaa-1 is gone because the fresh list lacks it, bbbbbbbb-2 took the time t2, and t3 sorts
  // before t2.
  EXPECT_EQ(idsOf(voices->voiceBuilders()), (QStringList{"cccccccc-3", "bbbbbbbb-2"}));
  EXPECT_EQ(voices->voiceBuilders()[1].updatedAt, u"t2"_s);
  EXPECT_EQ(buildersPosted, 1);

  // Same time, other content: the local copy stays and nothing is assigned.
  voices->mergeVoiceBuilders(
      {builder("bbbbbbbb-2", "t2", {{u"x"_s, true}}), builder("cccccccc-3", "t3")});
  EXPECT_EQ(voices->voiceBuilders()[1].rawData, RawData());
  EXPECT_EQ(buildersPosted, 1);

  // One id twice, locally and from outside: the first copy stands for it.
  voices->addVoiceBuilder(builder("cccccccc-3", "t0"));
  // The result keeps two entries for cccccccc-3, one for each copy in the merged list.
  voices->mergeVoiceBuilders({builder("cccccccc-3", "t3"), builder("cccccccc-3", "t3")});
  EXPECT_EQ(idsOf(voices->voiceBuilders()), (QStringList{"cccccccc-3", "cccccccc-3"}));
}

TEST_F(VoiceManagerTest, RefreshesTheBuilders) {
  QSignalSpy loading(voices.get(), &VoiceManager::isLoadingChanged);
  test::await(voices->refreshVoiceBuilders());
  EXPECT_EQ(idsOf(voices->voiceBuilders()), (QStringList{"builder-new", "builder-old"}));
  EXPECT_EQ(buildersPosted, 1) << "the fetch assigns; the merge compares the list with itself";
  EXPECT_EQ(loading.count(), 2);

  test::await(voices->refreshVoiceBuilders());
  EXPECT_EQ(loading.count(), 3) << "no progress over a list already shown";

  buildersPosted = 0;
  standIn.scriptNext("GET", "/api/v1/voice-builder", {.body = R"({"data":{"voice_builders":[]}})"});
  test::await(voices->refreshVoiceBuilders());
  EXPECT_TRUE(voices->voiceBuilders().isEmpty());
  EXPECT_EQ(buildersPosted, 2);

  standIn.scriptNext("GET", "/api/v1/voice-builder", {.status = 403});
  test::await(voices->refreshVoiceBuilders());
  // A failing refresh sets the error from the status and still leaves the loading state.
  EXPECT_EQ(voices->error(), u"Invalid authentication token"_s);
  EXPECT_FALSE(voices->isLoading());
}

TEST_F(VoiceManagerTest, LoadsTheVoices) {
  QSignalSpy loading(voices.get(), &VoiceManager::isLoadingChanged);
  test::await(voices->loadVoices());
  EXPECT_EQ(idsOf(voices->voices()), (QStringList{"voice-1", "voice-2"}));
  ASSERT_EQ(loading.count(), 2);
  // The first change turns loading on.
  EXPECT_TRUE(loading[0][0].toBool());

  standIn.scriptNext("GET", "/api/v1/voice", {.status = 500, .body = errorBody("Down")});
  test::await(voices->loadVoices());
  // This 500 carries a body message, so that message becomes the error, and the earlier voices
  // stay.
  EXPECT_EQ(voices->error(), u"Down"_s);
  EXPECT_EQ(idsOf(voices->voices()), (QStringList{"voice-1", "voice-2"}));
  EXPECT_FALSE(voices->isLoading());
  EXPECT_EQ(loading.count(), 3) << "a reload over voices shows no progress";

  test::await(voices->loadVoices());
  // A successful reload clears the previous error.
  EXPECT_EQ(voices->error(), std::nullopt);
}

TEST_F(VoiceManagerTest, EditsUpdateTheLocalCopies) {
  test::await(voices->loadVoices());
  test::await(voices->refreshVoiceBuilders());
  voicesPosted = buildersPosted = 0;

  // Kept so the test can show that the edit stamps a new update time.
  const QString stamped = voices->voices()[0].updatedAt;
  ASSERT_TRUE(test::await(voices->updateVoice(u"voice-1"_s, RawData{{u"tone"_s, u"dry"_s}})));
  const RawData expected{{u"name"_s, u"N"_s}, {u"tone"_s, u"dry"_s}};
  EXPECT_EQ(voices->voices()[0].rawData, expected) << "given keys win, the others stay";
  EXPECT_NE(voices->voices()[0].updatedAt, stamped);
  EXPECT_EQ(voicesPosted, 1);

  // A name goes only to the backend; the builder takes a new time and leads the list.
  ASSERT_TRUE(test::await(voices->updateVoiceBuilder(u"builder-old"_s, u"Old"_s, std::nullopt)));
  EXPECT_EQ(idsOf(voices->voiceBuilders()), (QStringList{"builder-old", "builder-new"}));
  EXPECT_EQ(voices->voiceBuilders()[0].rawData, RawData()) << "absent raw data becomes empty";
  EXPECT_EQ(buildersPosted, 3);

  voicesPosted = buildersPosted = 0;
  // A builder whose id is not in the list is added at the end, after builder-new, rather than
  // ignored.
  voices->updateVoiceBuilderLocally(builder("elsewhere", "0000"));
  EXPECT_EQ(idsOf(voices->voiceBuilders()),
            (QStringList{"builder-old", "builder-new", "elsewhere"}));
  EXPECT_EQ(buildersPosted, 3);
  // A copy of voice-1 under an id the list lacks; updating it locally must post nothing.
  Voice unknown = voices->voices()[0];
  unknown.id = u"unknown"_s;
  voices->updateVoiceLocally(unknown);
  EXPECT_EQ(voicesPosted, 0);
  voices->applyVoiceUpdateLocally(u"unknown"_s, {});
  voices->applyBuilderUpdateLocally(u"unknown"_s, std::nullopt);
  EXPECT_EQ(voicesPosted + buildersPosted, 3) << "updates of unknown ids do nothing";
}

TEST_F(VoiceManagerTest, TimestampsAreInUtcWhateverTheLocalZone) {
  const QByteArray zone = qgetenv("TZ");
  // A zone with a fractional-hour offset makes any use of local time show in the stamp; tzset
  // makes the C library read the changed TZ.
  qputenv("TZ", "Asia/Kathmandu");
  tzset();
  const QDateTime before = QDateTime::currentDateTimeUtc();
  const QString stamp = VoiceManager::currentTimestamp();
  const QDateTime after = QDateTime::currentDateTimeUtc();
  // Restores TZ, unsetting it if it was unset before, so later tests run in the original zone.
  zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
  tzset();

  // Six fractional digits and a Z suffix, the same form as the seeded updated_at values.
  static const QRegularExpression form(
      u"^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6}Z$"_s);
  EXPECT_TRUE(form.match(stamp).hasMatch()) << stamp.toStdString();
  const auto parsed = parseHistoryDate(stamp);
  ASSERT_TRUE(parsed);
  EXPECT_GE(*parsed, before.addMSecs(-1));
  EXPECT_LE(*parsed, after);
}

TEST_F(VoiceManagerTest, AnotherUserStartsWithoutTheLists) {
  test::await(voices->loadVoices());
  test::await(voices->refreshVoiceBuilders());
  voicesPosted = buildersPosted = 0;
  // Signing out empties both lists, each assignment posting once.
  signOut();
  EXPECT_TRUE(voices->voices().isEmpty());
  EXPECT_TRUE(voices->voiceBuilders().isEmpty());
  EXPECT_EQ(voicesPosted, 1);
  EXPECT_EQ(buildersPosted, 1);
}

}  // namespace
}  // namespace velto
