/*
 * Drives BridgeDispatcher from raw JSON text and checks three things: what it posts to a
 * RecordingOutbox, how often it fires its ready callback, and which log lines it writes. Each test
 * builds a fresh dispatcher with the echo method and feeds it messages through receive. It then
 * drains queued events with test::runQueued, or waits with QTest::qWaitFor, before comparing
 * compacted JSON strings. Gate lets a coroutine handler suspend until the test emits opened, which
 * holds one request's work open while another runs or while the dispatcher is destroyed. The log
 * capture spans all cases, so the table test compares only the lines each case adds.
 */
#include <gtest/gtest.h>

#include <QCoroSignal>
#include <QJsonArray>
#include <QTest>
#include <memory>

#include "RecordingOutbox.h"
#include "TestSupport.h"
#include "core/Error.h"
#include "core/Log.h"
#include "workspace/BridgeDispatcher.h"
#include "workspace/LogLines.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using test::compact;

// Opens once, for the requests that wait on it.
class Gate : public QObject {
  Q_OBJECT
 signals:
  void opened();
};

// A minimal error type for fail(): description() gives its text and equality is defaulted; the
// third test expects that text as the INTERNAL_ERROR message.
struct TestFailure {
  QString text;
  QString description() const { return text; }
  bool operator==(const TestFailure&) const = default;
};

// Wraps the text in a failed Result<> so a handler can co_return a failure in one expression.
Result<> failed(const QString& text) {
  return fail(TestFailure{text});
}

// Replies {"params": <params or "absent">}.
QCoro::Task<Result<>> echo(BridgeCall call) {
  QJsonObject result;
  // A missing params member yields "absent", while a JSON null params counts as present and echoes
  // back as null.
  result.insert(u"params"_s, call.params ? *call.params : QJsonValue(u"absent"_s));
  call.reply(result);
  co_return Result<>();
}

class BridgeDispatcherTest : public testing::Test {
 protected:
  BridgeDispatcherTest() {
    // The ready callback only counts calls so each case can check readySignals; outbox is declared
    // before dispatcher, so it is built first and destroyed after it.
    dispatcher = std::make_unique<BridgeDispatcher>(outbox, [this] { ++readySignals; });
    dispatcher->addMethod(u"echo"_s, echo);
  }

  // Passes the literal's raw bytes, so malformed text reaches the dispatcher's own parsing.
  void receive(const char* json) { dispatcher->receive(QByteArrayView(json)); }

  // Collects log entries for the whole fixture; the table test compares slices of it per case.
  Log::Capture log;
  test::RecordingOutbox outbox;
  int readySignals = 0;
  std::unique_ptr<BridgeDispatcher> dispatcher;
};

TEST_F(BridgeDispatcherTest, TakesRequestsAndTheReadySignalAndDropsTheRest) {
  struct Case {
    const char* name;
    const char* message;
    QStringList posted;
    int ready;
    QList<Log::Line> lines;
  };
  // Only a parsed object whose id or method has the wrong type logs this line; unparsable text,
  // non-objects, and objects missing id or method are dropped silently.
  const Log::Line invalid = workspace_log::bridgeMessageInvalid();
  // The type check is exact and case-sensitive, and a message carrying both a request and the
  // ready type is handled only as a request. An unknown method still logs the request and answers
  // UNKNOWN_METHOD with the name exactly as sent, trailing space included.
  const QList<Case> cases = {
      {"not JSON", "{method: 'echo'", {}, 0, {}},
      {"an array", R"([{"method":"echo","id":"a"}])", {}, 0, {}},
      {"a string", R"("reactReady")", {}, 0, {}},
      {"no id", R"({"method":"echo"})", {}, 0, {}},
      {"no method", R"({"id":"a","params":{}})", {}, 0, {}},
      {"a numeric id", R"({"method":"echo","id":7})", {}, 0, {invalid}},
      {"a null method", R"({"method":null,"id":"a"})", {}, 0, {invalid}},
      {"the ready signal", R"({"type":"reactReady"})", {}, 1, {}},
      {"another type", R"({"type":"reactready"})", {}, 0, {}},
      {"a ready type that is no string", R"({"type":["reactReady"]})", {}, 0, {}},
      {"a request that also says ready",
       R"({"method":"echo","id":"r1","type":"reactReady"})",
       {compact(R"({"id":"r1","result":{"params":"absent"}})")},
       0,
       {workspace_log::bridgeRequest(u"echo"_s, u"r1"_s)}},
      {"null params are present",
       R"({"method":"echo","id":"r2","params":null})",
       {compact(R"({"id":"r2","result":{"params":null}})")},
       0,
       {workspace_log::bridgeRequest(u"echo"_s, u"r2"_s)}},
      {"an unknown name, echoed as sent",
       R"({"method":"Echo ","id":"r3"})",
       {compact(
           R"({"id":"r3","error":{"code":"UNKNOWN_METHOD","message":"Unknown method: Echo "}})")},
       0,
       {workspace_log::bridgeRequest(u"Echo "_s, u"r3"_s)}},
  };
  // Outbox and ready counter are reset per case but the log is not, hence linesBefore; runQueued
  // lets any queued reply or signal arrive before the comparisons.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    outbox.messages.clear();
    readySignals = 0;
    const qsizetype linesBefore = log.entries().size();
    receive(c.message);
    test::runQueued();
    EXPECT_EQ(outbox.messages, c.posted);
    EXPECT_EQ(readySignals, c.ready);
    EXPECT_EQ(log.entries().mid(linesBefore), c.lines);
  }
}

TEST_F(BridgeDispatcherTest, AnswersEachRequestOnItsOwnAsItsWorkEnds) {
  Gate gate;
  dispatcher->addMethod(u"slow"_s, [&gate](BridgeCall call) -> QCoro::Task<Result<>> {
    co_await qCoro(&gate, &Gate::opened);
    call.reply(u"slow done"_s);
    co_return Result<>();
  });
  // slow suspends on the gate, and echo's reply is already in the outbox straight after receive,
  // so one waiting request does not hold up another.
  receive(R"({"method":"slow","id":"first"})");
  receive(R"({"method":"echo","id":"second","params":[1]})");
  EXPECT_EQ(outbox.messages, QStringList{compact(R"({"id":"second","result":{"params":[1]}})")});

  // Resuming slow puts its reply after echo's: replies go out in the order their work ends, not
  // the order requests arrived.
  emit gate.opened();
  // Spins the event loop for up to 10000 ms until the second message appears.
  ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.messages.size() == 2; }, 10000));
  EXPECT_EQ(outbox.messages, (QStringList{compact(R"({"id":"second","result":{"params":[1]}})"),
                                          compact(R"({"id":"first","result":"slow done"})")}));
}

TEST_F(BridgeDispatcherTest, AFailedMethodIsAnInternalErrorUnlessItHasAnswered) {
  dispatcher->addMethod(u"fails"_s, [](BridgeCall) -> QCoro::Task<Result<>> {
    co_return failed(u"The library is not reachable."_s);
  });
  dispatcher->addMethod(u"repliesThenFails"_s, [](BridgeCall call) -> QCoro::Task<Result<>> {
    // Only the first answer counts: the null result goes out, while the later replyError and the
    // failure returned afterwards post nothing.
    call.reply(QJsonValue(QJsonValue::Null));
    call.replyError(u"NOT_FOUND"_s, u"Document not found"_s);
    co_return failed(u"late"_s);
  });
  // The first entry of a name is the one that runs.
  dispatcher->addMethod(u"fails"_s, echo);

  // Neither handler suspends, so both messages are present straight after receive without an
  // event-loop turn.
  receive(R"({"method":"fails","id":"a"})");
  receive(R"({"method":"repliesThenFails","id":"b"})");
  EXPECT_EQ(outbox.messages, (QStringList{compact(R"({"id":"a","error":{"code":"INTERNAL_ERROR",)"
                                                  R"("message":"The library is not reachable."}})"),
                                          compact(R"({"id":"b","result":null})")}));
}

TEST_F(BridgeDispatcherTest, AnswersAfterTheDispatcherHasGoneAreDropped) {
  Gate gate;
  bool resumed = false;
  // The handler's captures must outlive the dispatcher's table while its work runs.
  const QString answer = u"kept by the running task"_s;
  dispatcher->addMethod(u"slow"_s,
                        [&gate, &resumed, answer](BridgeCall call) -> QCoro::Task<Result<>> {
                          co_await qCoro(&gate, &Gate::opened);
                          // resumed is set only if the captured copy of answer is still intact
                          // once the dispatcher is gone, showing the running task keeps its own
                          // captures.
                          resumed = answer == u"kept by the running task"_s;
                          call.reply(answer);
                          call.postEvent(u"FOLDER_CREATED"_s, answer);
                          co_return failed(u"and a failure"_s);
                        });
  receive(R"({"method":"slow","id":"a"})");
  // The dispatcher goes while slow is suspended; its later reply, event and failure must all be
  // dropped.
  dispatcher.reset();

  emit gate.opened();
  ASSERT_TRUE(QTest::qWaitFor([&] { return resumed; }, 10000));
  // Drains anything the resumed handler may have queued before checking that the outbox stayed
  // empty.
  test::runQueued();
  EXPECT_TRUE(outbox.messages.isEmpty());
}

}  // namespace
}  // namespace velto

#include "BridgeDispatcherTest.moc"
