#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

#include "AccountFixture.h"
#include "RecordingOutbox.h"
#include "TestSupport.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "data/VoiceManager.h"
#include "service/UsageManager.h"
#include "workspace/BridgeDispatcher.h"
#include "workspace/BridgeEvents.h"
#include "workspace/PageRecords.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using test::compact;

// The change events over the real managers, against the stand-in.
class BridgeEventsTest : public test::AccountFixture {
 protected:
  void SetUp() override {
    // The generated user id is spliced into the seed below, so the voice and builder belong to the
    // signed-in user.
    userId = standIn.createUser({.email = "writer@example.com", .displayName = std::nullopt});
    standIn.seed(R"({"users":{")" + userId + R"(":{
        "voices":[{"id":"voice-1","voice_group_id":"g1","version":2,"voice_builder_id":"b1",
                   "created_at":"2024-01-01T00:00:00.000000Z",
                   "updated_at":"2024-01-01T00:00:00.000000Z",
                   "raw_data":{"name":"Warm","formal":false}}],
        "voice_builders":[{"id":"b1","created_at":"2024-01-01T00:00:00.000000Z",
                           "updated_at":"2024-06-01T00:00:00.000000Z"}]}}})");
    storeSession(userId, u"writer@example.com"_s);
    launchAccount();
    waitUntilRestored();
    // The managers are built only after this holds, so their first loads run as the seeded user.
    ASSERT_TRUE(account->isAuthenticated());
    voices = std::make_unique<VoiceManager>(*backend, *account, notifications);
    usage = std::make_unique<UsageManager>(*backend, *account);
    // The ready callback does nothing; these tests look only at the outbox.
    dispatcher = std::make_unique<BridgeDispatcher>(outbox, [] {});
    // The BridgeEvents object is not stored in the fixture, and nothing here deletes it.
    new BridgeEvents(*dispatcher, notifications, {*voices, nullptr, usage.get()});
  }

  std::string userId;
  NotificationCenter notifications;
  test::RecordingOutbox outbox;
  std::unique_ptr<VoiceManager> voices;
  std::unique_ptr<UsageManager> usage;
  std::unique_ptr<BridgeDispatcher> dispatcher;
};

// Fresh usage figures reach the page under the protocol's name, with the usage record.
TEST_F(BridgeEventsTest, NewUsageFiguresGoToThePageAsUsageUpdated) {
  // The fetch completes first; runQueued then lets the resulting event reach the outbox, where
  // exactly one message is expected.
  test::await(usage->fetchUsage());
  ASSERT_TRUE(usage->usageData());
  test::runQueued();
  ASSERT_EQ(outbox.messages.size(), 1) << outbox.messages.join(u'\n').toStdString();
  const QJsonObject event = QJsonDocument::fromJson(outbox.messages.first().toUtf8()).object();
  EXPECT_EQ(event.value(u"type"_s).toString(), u"USAGE_UPDATED"_s);
  // The payload must equal usageRecord built from the manager's own current figures and
  // percentage.
  EXPECT_EQ(event.value(u"payload"_s).toObject(),
            usageRecord(usage->usageData(), usage->usagePercentage()));
}

TEST_F(BridgeEventsTest, AReplyGoesOutBeforeTheEventsItsWorkCaused) {
  // As the voice methods do: the manager's list changes (and its notification is posted) inside
  // the awaited work, and the reply follows at once.
  dispatcher->addMethod(u"voices.getAllVoices"_s, [this](BridgeCall call) -> QCoro::Task<Result<>> {
    // The list change and its notification happen inside this awaited load, before the reply below
    // is sent.
    co_await voices->loadVoices();
    call.reply(u"voices"_s);
    co_return Result<>();
  });
  dispatcher->addMethod(u"voices.getAllVoiceBuilders"_s,
                        [this](BridgeCall call) -> QCoro::Task<Result<>> {
                          co_await voices->refreshVoiceBuilders();
                          call.reply(u"builders"_s);
                          co_return Result<>();
                        });
  // The second request is sent only after the first pair arrived, so each reply-and-event pair can
  // be told apart in the final list.
  dispatcher->receive(R"({"method":"voices.getAllVoices","id":"v1"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.messages.size() == 2; }, 10000));
  dispatcher->receive(R"({"method":"voices.getAllVoiceBuilders","id":"b1"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.messages.size() == 4; }, 10000));
  // Drains anything late, so the comparison also proves no further event followed.
  test::runQueued();
  const QByteArray user = QByteArray::fromStdString(userId);
  // Per request: the reply, then the change event whose records use camelCase fields, the seeded
  // userId and deletedAt null. The builder, seeded without raw data, has rawData null.
  EXPECT_EQ(
      outbox.messages,
      (QStringList{
          compact(R"({"id":"v1","result":"voices"})"),
          compact(R"({"type":"VOICES_CHANGED","payload":[{"id":"voice-1","userId":")" + user +
                  R"(","voiceGroupId":"g1","version":2,"createdAt":"2024-01-01T00:00:00.000000Z",)"
                  R"("updatedAt":"2024-01-01T00:00:00.000000Z",)"
                  R"("rawData":{"name":"Warm","formal":false},"voiceBuilderId":"b1",)"
                  R"("deletedAt":null}]})"),
          compact(R"({"id":"b1","result":"builders"})"),
          compact(R"({"type":"BUILDERS_CHANGED","payload":[{"id":"b1","userId":")" + user +
                  R"(","createdAt":"2024-01-01T00:00:00.000000Z",)"
                  R"("updatedAt":"2024-06-01T00:00:00.000000Z","deletedAt":null,)"
                  R"("rawData":null}]})"),
      }));
}

TEST_F(BridgeEventsTest, EventsOfAStoreThatHasGoneAreDropped) {
  // One notification is posted while the dispatcher exists and one after its reset; neither
  // reaches the outbox, so an event still pending at the reset is dropped as well.
  notifications.post(notification::kVoicesChanged);
  dispatcher.reset();
  notifications.post(notification::kVoiceBuildersChanged);
  test::runQueued();
  EXPECT_TRUE(outbox.messages.isEmpty());
}

}  // namespace
}  // namespace velto
