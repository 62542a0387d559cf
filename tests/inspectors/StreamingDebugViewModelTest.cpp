#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "AccountFixture.h"
#include "InspectorsTestSupport.h"
#include "PublishedProperties.h"
#include "inspectors/streaming/StreamingDebugViewModel.h"
#include "service/CompletionStream.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using standin::StandIn;
using test::editsEvent;
using test::scriptStream;
using test::sse;
using Usage = StreamingDebugViewModel::UsageTokens;

// Every request that reaches a done event ends its log with this line, after the case's own lines.
const QString kDone = u"[DONE] Stream completed"_s;

// Builds one entry of an edits event, with just the operation and reason keys.
QJsonObject edit(const char* operation, const char* reason) {
  QJsonObject value;
  value.insert(u"operation"_s, operation);
  value.insert(u"reason"_s, reason);
  return value;
}

// The model over the real account and client, against the stand-in.
class StreamingDebugViewModelTest : public test::AccountFixture {
 protected:
  // The stored session has to be restored before the model is built over the account, so that the
  // model starts out signed in.
  void SetUp() override {
    storeSession(StandIn::kTestUserId);
    launchAccount();
    waitUntilRestored();
    model = std::make_unique<StreamingDebugViewModel>(*account, *backend);
  }

  void TearDown() override {
    // A request still running must end before the fixture goes.
    if (model && model->currentStream()) {
      standIn.releaseHeld();
      ASSERT_TRUE(QTest::qWaitFor([&] { return model->currentStream()->isFinished(); }, 20000));
    }
    test::runQueued();
  }

  // Waits until the current request's stream has ended and everything it delivers is out.
  void waitForStreamEnd(const std::shared_ptr<CompletionStream>& stream) {
    ASSERT_TRUE(stream);
    // Waits on isDelivered rather than on isStreaming: a stream closed without done leaves the
    // model streaming, yet its events can all be out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream->isDelivered(); }, 20000));
    test::runQueued();
  }

  // Returns false on a timeout, so callers wrap it in ASSERT_TRUE.
  bool waitForLine(const QString& line) {
    return QTest::qWaitFor([&] { return model->eventLog().contains(line); }, 20000);
  }

  std::unique_ptr<StreamingDebugViewModel> model;
};

// Each event's state change and log line: characters are counted as a reader sees them, edits
// and usage keep the last event's value, an error event is no failure.
TEST_F(StreamingDebugViewModelTest, EachEventChangesItsStateAndLogsOneLine) {
  QJsonArray first;
  first.append(edit("insert", "a"));
  first.append(edit("remove", "b"));
  QJsonArray second;
  second.append(edit("replace", "c"));
  struct Case {
    const char* name;
    std::vector<std::string> events;
    QStringList lines;
    std::function<void(const StreamingDebugViewModel&)> check;
  };
  // Characters are counted as a reader sees them: " 👍🏽" is five UTF-16 units (a space, then two
  // surrogate pairs for the thumb and its skin tone) but logs +2, and "👍🏽" alone logs +1.
  const QList<Case> cases = {
      {"session",
       {sse("session", {{"chatSessionId", "s-1"}})},
       {u"[SESSION] Chat session ID: s-1"_s},
       [](const StreamingDebugViewModel& m) { EXPECT_TRUE(m.messageContent().isEmpty()); }},
      {"message deltas",
       {sse("message", {{"delta", "Hello"}}), sse("message", {{"delta", " 👍🏽"}})},
       {u"[MESSAGE] +5 chars"_s, u"[MESSAGE] +2 chars"_s},
       [](const StreamingDebugViewModel& m) {
         EXPECT_EQ(m.messageContent(), u"Hello 👍🏽"_s);
       }},
      {"thinking",
       {sse("thinking", {{"delta", "👍🏽"}})},
       {u"[THINKING] +1 chars"_s},
       [](const StreamingDebugViewModel& m) { EXPECT_EQ(m.thinkingContent(), u"👍🏽"_s); }},
      {"two edits events",
       {editsEvent(first), editsEvent(second)},
       {u"[EDITS] Received 2 edits"_s, u"[EDITS] Received 1 edits"_s},
       [](const StreamingDebugViewModel& m) {
         // A second edits event replaces the first one's list, so only the single replace edit is
         // left.
         ASSERT_EQ(m.receivedEdits().size(), 1);
         EXPECT_EQ(m.receivedEdits()[0].operation, u"replace"_s);
       }},
      {"two usage events",
       {sse("usage", {{"inputTokens", 10}, {"outputTokens", 20}}),
        sse("usage", {{"inputTokens", 1234567}, {"outputTokens", 3}})},
       {u"[USAGE] Input: 10, Output: 20"_s, u"[USAGE] Input: 1234567, Output: 3"_s},
       [](const StreamingDebugViewModel& m) {
         // Usage keeps the last event's numbers rather than a sum, which would have given 1234577
         // input tokens.
         EXPECT_EQ(m.usageTokens(), (Usage{1234567, 3}));
       }},
      {"error event, then more",
       {sse("error", {{"message", "Model busy"}}), sse("message", {{"delta", "ok"}})},
       {u"[ERROR] Model busy"_s, u"[MESSAGE] +2 chars"_s},
       [](const StreamingDebugViewModel& m) {
         // The error event sets the message, and the stream goes on: the delta after it still
         // lands.
         EXPECT_EQ(m.errorMessage(), u"Model busy"_s);
         EXPECT_EQ(m.messageContent(), u"ok"_s);
       }},
  };
  // One model serves every case, and each startStream clears the outputs and the log of the case
  // before. The error case's content is "ok", not text carried over from earlier cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> events = c.events;
    // Each case ends with done, so the model leaves the streaming state and logs kDone.
    events.push_back(sse("done", {}));
    scriptStream(standIn, events);
    model->startStream();
    // The model reports streaming as soon as startStream returns, before any event has arrived.
    EXPECT_TRUE(model->isStreaming());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isStreaming(); }, 20000));
    waitForStreamEnd(model->currentStream());
    EXPECT_EQ(model->eventLog(), c.lines + QStringList{kDone});
    c.check(*model);
  }
  // The request carried the prompt and the context and nothing else.
  const auto requests = standIn.requests();
  ASSERT_FALSE(requests.empty());
  const QJsonObject body =
      QJsonDocument::fromJson(QByteArray::fromStdString(requests.back().body)).object();
  EXPECT_EQ(body.keys(), (QStringList{u"userContext"_s, u"userPrompt"_s}));
  EXPECT_EQ(body.value(u"userPrompt"_s).toString(), StreamingDebugViewModel::kSamplePrompt);
  EXPECT_EQ(body.value(u"userContext"_s).toString(), StreamingDebugViewModel::kSampleContext);
  // Pins the sample context's length in UTF-16 units.
  EXPECT_EQ(StreamingDebugViewModel::kSampleContext.size(), 175);
}

// Every property is announced after it is stored, through a whole request.
TEST_F(StreamingDebugViewModelTest, AnnouncesEachChangeAfterStoringIt) {
  test::PublishedProperties properties(*model);
  EXPECT_TRUE(properties.allNotify());
  QJsonArray edits;
  edits.append(edit("insert", "r"));
  scriptStream(standIn, {sse("thinking", {{"delta", "t"}}), sse("message", {{"delta", "m"}}),
                         editsEvent(edits), sse("usage", {{"inputTokens", 1}, {"outputTokens", 2}}),
                         sse("error", {{"message", "e"}}), sse("done", {})});
  // Prompt and context are changed first, and authentication is checked before the request, so
  // every listed property changes during the test.
  model->setUserPrompt(u"Shorter"_s);
  model->setUserContext(u"<<id:1>> Text"_s);
  test::await(model->checkAuthentication());
  model->startStream();
  ASSERT_TRUE(waitForLine(kDone));
  EXPECT_TRUE(properties.readNewValuesOnNotify(
      {u"userPrompt"_s, u"userContext"_s, u"thinkingContent"_s, u"messageContent"_s,
       u"receivedEdits"_s, u"usageTokens"_s, u"errorMessage"_s, u"eventLog"_s, u"hasAuthToken"_s}));
}

// A stream that closes without done leaves the request streaming until Cancel; a cancel with
// no request logs it all the same.
TEST_F(StreamingDebugViewModelTest, AStreamClosedWithoutDoneStreamsUntilCancelled) {
  // A cancel with no request still leaves the model idle and logs the cancel line.
  model->cancelStream();
  EXPECT_FALSE(model->isStreaming());
  EXPECT_EQ(model->eventLog(), QStringList{u"[CANCELLED] Stream cancelled by user"_s});

  scriptStream(standIn, {sse("message", {{"delta", "partial"}})});
  model->startStream();
  // The log is cleared when the request starts, and it is still empty because the events arrive
  // later.
  EXPECT_TRUE(model->eventLog().isEmpty());
  waitForStreamEnd(model->currentStream());
  // The stream is over, but with no done event the model still reports streaming and no error.
  EXPECT_TRUE(model->isStreaming());
  EXPECT_EQ(model->eventLog(), QStringList{u"[MESSAGE] +7 chars"_s});
  EXPECT_EQ(model->errorMessage(), std::nullopt);

  // Cancel ends streaming and appends its line after the lines already logged.
  model->cancelStream();
  EXPECT_FALSE(model->isStreaming());
  EXPECT_EQ(model->eventLog(),
            (QStringList{u"[MESSAGE] +7 chars"_s, u"[CANCELLED] Stream cancelled by user"_s}));
  EXPECT_EQ(model->messageContent(), u"partial"_s) << "the outputs stay until the next request";
}

// A failed request: its text, one "[EXCEPTION] " line with the error as a value, and idle.
TEST_F(StreamingDebugViewModelTest, AFailedRequestLogsTheErrorAsAValue) {
  struct Case {
    const char* name;
    std::optional<standin::ScriptedResponse> response;
    QString prompt;
    QString error;
    QString line;
  };
  const Case cases[] = {
      {"empty prompt", std::nullopt, QString(), u"Prompt cannot be empty"_s,
       u"[EXCEPTION] BackendAPIError.invalidRequest(\"Prompt cannot be empty\")"_s},
      {"teapot", standin::ScriptedResponse{.status = 418}, u"p"_s,
       u"Unexpected server response (status code: 418)"_s,
       u"[EXCEPTION] BackendAPIError.unexpectedStatusCode(418)"_s},
      {"connection lost",
       standin::ScriptedResponse{
           .body = "event: message\n", .contentType = "text/event-stream", .dropConnection = true},
       u"p"_s, u"The connection closed before the whole answer arrived"_s,
       u"[EXCEPTION] TransportError(RemoteHostClosedError (2), \"The connection closed before "
       "the whole answer arrived\")"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the cases that need an answer script the next POST on the stream path.
    if (c.response) standIn.scriptNext("POST", test::kStreamPath, *c.response);
    model->setUserPrompt(c.prompt);
    model->startStream();
    // Each case's log holds the exception line alone, because the start cleared the previous
    // case's line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isStreaming(); }, 20000));
    EXPECT_EQ(model->errorMessage(), c.error);
    EXPECT_EQ(model->eventLog(), QStringList{c.line});
  }
}

// A new request stops the one before: neither its later events nor its failure reach the new
// request's outputs.
TEST_F(StreamingDebugViewModelTest, AReplacedRequestChangesNothing) {
  struct Case {
    const char* name;
    bool failsLate;
  };
  for (const Case c : {Case{"held events", false}, Case{"late failure", true}}) {
    SCOPED_TRACE(c.name);
    // In the late-failure case the old request times out after 1.5 seconds while its later events
    // are still held, so its failure arrives after the new request has finished.
    backend->setRequestTimeout(c.failsLate ? 1500ms : 60s);  // room for a loaded machine
    scriptStream(standIn,
                 {sse("message", {{"delta", "old"}}),
                  sse("message", {{"delta", "late"}}) + sse("error", {{"message", "late"}})},
                 1);
    model->startStream();
    ASSERT_TRUE(waitForLine(u"[MESSAGE] +3 chars"_s));
    const auto replaced = model->currentStream();

    scriptStream(standIn, {sse("message", {{"delta", "new"}}), sse("done", {})});
    model->startStream();
    ASSERT_TRUE(waitForLine(kDone));
    // With held events the old stream delivers its late chunk after the new request has ended.
    // With a late failure the release waits until the old stream has already failed.
    if (!c.failsLate) standIn.releaseHeld();
    waitForStreamEnd(replaced);
    if (c.failsLate) standIn.releaseHeld();

    // The log holds only the new request's lines: "new" is also three characters, so the first
    // line reads the same as the old request's line did.
    EXPECT_EQ(model->eventLog(), (QStringList{u"[MESSAGE] +3 chars"_s, kDone}));
    EXPECT_EQ(model->messageContent(), u"new"_s);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_FALSE(model->isStreaming());
  }
}

// The inspector going away ends the answer it was reading: its connection closes at once.
TEST_F(StreamingDebugViewModelTest, TheRequestEndsWithTheModel) {
  // An endless answer with a 20 ms gap keeps the connection open until the client side closes it.
  standIn.scriptNext("POST", test::kStreamPath,
                     {.contentType = "text/event-stream",
                      .chunks = {sse("message", {{"delta", "partial"}})},
                      .chunkGap = 20ms,
                      .endless = true});
  model->startStream();
  ASSERT_TRUE(waitForLine(u"[MESSAGE] +7 chars"_s));
  const auto stream = model->currentStream();
  EXPECT_EQ(standIn.openAnswers(), 1);
  // The stream is held through a shared_ptr, so it outlives the model and can still be checked for
  // finishing.
  model.reset();
  EXPECT_TRUE(QTest::qWaitFor([&] { return standIn.openAnswers() == 0; }, 10000))
      << "the answer's connection is still open";
  EXPECT_TRUE(QTest::qWaitFor([&] { return stream->isFinished(); }, 10000));
}

// The check records whether a token came; a failure's text stays after a later success.
TEST_F(StreamingDebugViewModelTest, AuthenticationCheckFailsThenSucceeds) {
  // Signed out, the check finds no token and sets an error that begins with "Authentication
  // required: ", and it logs nothing.
  signOut();
  test::await(model->checkAuthentication());
  EXPECT_FALSE(model->hasAuthToken());
  ASSERT_TRUE(model->errorMessage());
  EXPECT_TRUE(model->errorMessage()->startsWith(u"Authentication required: "_s))
      << model->errorMessage()->toStdString();
  const auto failure = model->errorMessage();
  EXPECT_TRUE(model->eventLog().isEmpty());

  signIn(StandIn::kTestUserId);
  test::await(model->checkAuthentication());
  EXPECT_TRUE(model->hasAuthToken());
  // A later success sets hasAuthToken but leaves the earlier failure's text in place.
  EXPECT_EQ(model->errorMessage(), failure);
}

// The two test actions write only the error and the log.
TEST_F(StreamingDebugViewModelTest, TestActionsWriteOnlyTheErrorAndTheLog) {
  // One simulated-error line and two runs of five chat-test lines give 1 + 5 + 5 = 11 lines. The
  // two runs match line for line.
  model->simulateError();
  model->printChatViewModelErrorTest();
  model->printChatViewModelErrorTest();
  EXPECT_EQ(model->errorMessage(), u"Simulated streaming error for testing"_s);
  ASSERT_EQ(model->eventLog().size(), 11);
  EXPECT_EQ(model->eventLog()[0], u"[SIMULATED ERROR] Test error triggered"_s);
  EXPECT_EQ(model->eventLog()[1], u"[CHAT VM TEST] To test ChatViewModel error badge:"_s);
  EXPECT_EQ(model->eventLog()[10], u"[CHAT VM TEST] Note: Method is available in ChatViewModel"_s);
  EXPECT_EQ(model->eventLog().mid(1, 5), model->eventLog().mid(6, 5));
  EXPECT_FALSE(model->isStreaming());
  // Neither action starts a request, so no stream exists.
  EXPECT_EQ(model->currentStream(), nullptr);
}

}  // namespace
}  // namespace velto
