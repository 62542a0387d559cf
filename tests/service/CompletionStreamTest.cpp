#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include "FakeTokenProvider.h"
#include "StandIn.h"
#include "StreamTestSupport.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "core/Unicode.h"
#include "service/AnswerTooLargeError.h"
#include "service/BackendAPIClient.h"
#include "service/BackendAPIError.h"
#include "service/LogLines.h"
#include "service/TransportError.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using standin::ScriptedResponse;
using standin::StandIn;
using Event = StreamEvent;

const std::string kStreamPath = "/api/v1/stream";

// Members are initialized in declaration order, so standIn must stay first: tokens and client read
// its token and base URL while they are being constructed.
class CompletionStreamTest : public testing::Test {
 protected:
  StandIn standIn{StandIn::Options{.eventGap = std::chrono::milliseconds(1)}};
  test::FakeTokenProvider tokens{QString::fromStdString(standIn.testToken())};
  BackendAPIClient client{QUrl(QString::fromStdString(standIn.apiBaseUrl())), tokens};

  // Runs one request to its end. The result is returned by value, so the outcome outlives the
  // local recorder.
  test::StreamOutcome run(CompletionRequest request) {
    test::StreamRecorder recorder(client.createStream(std::move(request)));
    return recorder.waitForFinish();
  }

  // Used both for failure messages and for comparing error texts. A successful run yields "no
  // error", so it never matches an expected error text.
  static QString failureOf(const test::StreamOutcome& outcome) {
    return outcome.error ? outcome.error->description() : QStringLiteral("no error");
  }

  // Parses the body of the most recent request. When nothing was sent it returns an empty object,
  // so contains() checks fail instead of indexing an empty list.
  QJsonObject sentBody() const {
    const auto requests = standIn.requests();
    return requests.empty()
               ? QJsonObject{}
               : QJsonDocument::fromJson(QByteArray::fromStdString(requests.back().body)).object();
  }
};

TEST_F(CompletionStreamTest, StreamsAConversationAboutTheNumberedDocument) {
  // The context numbers its paragraphs with <<id:N>> markers, and the edits checked below refer to
  // those markers.
  const auto outcome = run({.userPrompt = QStringLiteral("Fix it and add a closing line"),
                            .userContext = QStringLiteral("<<id:1>> teh cat sat on on the mat.\n\n"
                                                          "<<id:2>> All good here.\n")});
  ASSERT_TRUE(outcome.finished);
  ASSERT_FALSE(outcome.error) << failureOf(outcome).toStdString();

  // Five is the least that holds the session, thinking, message, edits and done events checked
  // below.
  ASSERT_GE(outcome.events.size(), 5);
  const auto* session = outcome.events.first().as<Event::Session>();
  ASSERT_TRUE(session);
  EXPECT_TRUE(isStrictUuid(session->chatSessionId));
  EXPECT_TRUE(outcome.events.last().as<Event::Done>());

  QString thinking, message;
  const Event::Edits* edits = nullptr;
  // Deltas are concatenated in arrival order. If more than one edits event came, only the last one
  // is kept.
  for (const Event& event : outcome.events) {
    if (auto* t = event.as<Event::Thinking>()) thinking += t->delta;
    if (auto* m = event.as<Event::Message>()) message += m->delta;
    if (auto* e = event.as<Event::Edits>()) edits = e;
  }
  EXPECT_FALSE(thinking.isEmpty());
  EXPECT_EQ(message, QStringLiteral("I propose 2 changes."));
  ASSERT_TRUE(edits);
  ASSERT_EQ(edits->edits.size(), 2);
  EXPECT_EQ(edits->edits[0].operation, QStringLiteral("replace"));
  EXPECT_EQ(edits->edits[0].id, QStringLiteral("<<id:1>>"));
  EXPECT_EQ(edits->edits[0].text, QStringLiteral("The cat sat on the mat."));
  EXPECT_EQ(edits->edits[1].operation, QStringLiteral("insert"));
  EXPECT_EQ(edits->edits[1].id, QStringLiteral("<<id:2>>"));
  EXPECT_EQ(edits->edits[1].position, QStringLiteral("after"));

  // Each edit's server id takes review decisions.
  ASSERT_TRUE(edits->edits[0].dbId);
  ASSERT_TRUE(
      test::await(client.updateEditStatus(*edits->edits[0].dbId, QStringLiteral("accepted"))));
  EXPECT_EQ(standIn.editStatus(edits->edits[0].dbId->toStdString()), "accepted");
}

TEST_F(CompletionStreamTest, SendsTheRequestWithItsHeadersAndOnlyThePresentKeys) {
  {
    // Only the first run is captured, so the log checks below see a single request.
    Log::Capture log;
    ASSERT_FALSE(
        run({.userPrompt = QStringLiteral("Shorter"), .userContext = QStringLiteral("ctx")}).error);
    // The request's log names the backend's address as every URL is logged: no path or query.
    const QString logged = log.lines().join(u'\n');
    EXPECT_TRUE(log.contains(service_log::requestUrl(
        Log::redactUrl(QUrl(QString::fromStdString(standIn.apiBaseUrl()))))))
        << logged.toStdString();
    EXPECT_FALSE(logged.contains(QString::fromStdString(std::string(kStreamPath))))
        << logged.toStdString();
  }
  // The second run sets every optional field except userAdditionalContext, which the last check
  // expects to be absent.
  ASSERT_FALSE(run({.userPrompt = QStringLiteral("Shorter"),
                    .userContext = QStringLiteral("ctx"),
                    .screenshot = QStringLiteral("data:image/png;base64,AAAA"),
                    .voiceVersionIds = QStringList{"v1", "v2"},
                    .chatSessionId = QStringLiteral("123e4567-e89b-12d3-a456-426614174000")})
                   .error);

  const auto requests = standIn.requests();
  // One request per run. [0] is the plain run and sentBody() reads [1].
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, kStreamPath);
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + standIn.testToken());
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].header("Accept"), "text/event-stream");
  EXPECT_EQ(requests[0].header("Accept-Encoding"), "identity")
      << "Qt would inflate a compressed body on the GUI thread";
  // The first run sets only prompt and context, so the body holds exactly those two keys and no
  // nulls or empty values for the rest.
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(requests[0].body)).object(),
            (QJsonObject{{"userPrompt", "Shorter"}, {"userContext", "ctx"}}));
  EXPECT_EQ(sentBody().value("voiceVersionIds").toVariant().toStringList(),
            (QStringList{"v1", "v2"}));
  EXPECT_TRUE(sentBody().contains("screenshot"));
  EXPECT_FALSE(sentBody().contains("userAdditionalContext"));
}

TEST_F(CompletionStreamTest, ChecksTheLimitsInOrderBeforeSending) {
  // One family emoji made of three emoji joined by zero-width joiners. In UTF-16 it is 8 units:
  // three surrogate pairs plus two joiners.
  const QString family = QStringLiteral("👨\u200D👩\u200D👧");
  struct Case {
    const char* name;
    CompletionRequest request;
    // A null error means the request is expected to pass every check and be sent.
    const char* error;                 // nullptr: sent
    std::optional<Log::Line> logLine;  // none compared without
  };
  // Case order matters: the "context before the empty prompt" case fails on both counts and
  // expects the context error, so the context is checked first. 49999 'a's plus one family equals
  // the 50000 limit and passes. 300000 families are 2.4 million UTF-16 units and still pass, so
  // lengths count joined characters, not code units. A single blank prompt passes, so emptiness is
  // tested without trimming.
  const QList<Case> cases = {
      {"context of 50000", {.userPrompt = "p", .userContext = QString(50000, u'a')}, nullptr, {}},
      {"a joined emoji counts one",
       {.userPrompt = "p", .userContext = QString(49999, u'a') + family},
       nullptr,
       {}},
      {"context of 50001",
       {.userPrompt = "p", .userContext = QString(50001, u'a')},
       "Context exceeds maximum length: Context has 50001 characters, maximum is 50000",
       service_log::contextTooLong(50001)},
      {"context before the empty prompt",
       {.userPrompt = "", .userContext = QString(50001, u'a')},
       "Context exceeds maximum length: Context has 50001 characters, maximum is 50000",
       {}},
      {"empty prompt",
       {.userPrompt = "", .userContext = "c"},
       "Prompt cannot be empty",
       service_log::promptEmpty()},
      {"a prompt of one blank", {.userPrompt = " ", .userContext = "c"}, nullptr, {}},
      {"prompt of 300000 joined emoji",
       {.userPrompt = family.repeated(300000), .userContext = "c"},
       nullptr,
       {}},
      {"prompt of 300001",
       {.userPrompt = QString(300001, u'p'), .userContext = "c"},
       "Prompt exceeds maximum length: Prompt has 300001 characters, maximum is 300000",
       service_log::promptTooLong(300001)},
      {"session id that is not a UUID",
       {.userPrompt = "p",
        .userContext = "c",
        .chatSessionId = "{123e4567-e89b-12d3-a456-426614174000}"},
       "Invalid chat session ID format: Session ID '{123e4567-e89b-12d3-a456-426614174000}' is not "
       "a "
       "valid UUID",
       service_log::sessionIdInvalid(u"{123e4567-e89b-12d3-a456-426614174000}"_s)},
      {"empty session id",
       {.userPrompt = "p", .userContext = "c", .chatSessionId = ""},
       nullptr,
       {}},
  };
  for (const Case& c : cases) {
    // Cleared on every pass, so each case sees either none or one request of its own.
    standIn.clearRequests();
    Log::Capture log;
    const auto outcome = run(c.request);
    if (!c.error) {
      EXPECT_FALSE(outcome.error) << c.name << ": " << failureOf(outcome).toStdString();
      EXPECT_EQ(standIn.requests().size(), 1u) << c.name;
      continue;
    }
    EXPECT_EQ(failureOf(outcome), QString::fromUtf8(c.error)) << c.name;
    EXPECT_TRUE(outcome.error->is<BackendAPIError>()) << c.name;
    EXPECT_TRUE(outcome.events.isEmpty()) << c.name;
    EXPECT_TRUE(standIn.requests().empty()) << c.name;
    // When a line is given, the log must hold exactly that one entry.
    if (c.logLine) {
      EXPECT_EQ(log.entries(), QList<Log::Line>{*c.logLine}) << c.name;
    }
  }
  // The empty session id goes out as it is.
  ASSERT_TRUE(sentBody().contains("chatSessionId"));
  // Requests were cleared before the last case, the empty session id, so sentBody() reads that
  // case's request.
  EXPECT_EQ(sentBody().value("chatSessionId").toString(), QString());
}

// The prompt here is empty and would fail the checks, yet the error is SignedOut. This shows the
// token is looked at before any check, and nothing is logged or sent.
TEST_F(CompletionStreamTest, SignedOutFailsBeforeAnyCheck) {
  test::FakeTokenProvider signedOut{std::nullopt};
  BackendAPIClient signedOutClient{QUrl(QString::fromStdString(standIn.apiBaseUrl())), signedOut};
  Log::Capture log;
  test::StreamRecorder recorder(
      signedOutClient.createStream({.userPrompt = "", .userContext = "c"}));
  const auto& outcome = recorder.waitForFinish();
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(*outcome.error, Error(test::SignedOut{}));
  EXPECT_TRUE(log.lines().isEmpty());
  EXPECT_TRUE(standIn.requests().empty());
}

TEST_F(CompletionStreamTest, MapsFailureStatusesWithoutParsingTheBody) {
  const std::string eventBody = "event: message\ndata: {\"delta\":\"x\"}\n\n";
  // The 401 carries a valid event and the 400 a well-formed error document, yet neither is used:
  // both map to their status's text. Only the 500 with an error document shows that document's
  // message. A 201 with an event-stream body is still rejected as unexpected.
  const std::pair<ScriptedResponse, const char*> cases[] = {
      {{.status = 401, .body = eventBody}, "Missing or invalid authorization"},
      {{.status = 403}, "Invalid authentication token"},
      {{.status = 429}, "Monthly usage limit exceeded"},
      {{.status = 400, .body = R"({"error":{"code":"E","message":"Bad","timestamp":1}})"},
       "Unexpected server response (status code: 400)"},
      {{.status = 500, .body = "oops", .contentType = "text/plain"}, "Internal server error"},
      {{.status = 500,
        .body = R"({"error":{"code":"E","message":"Model unavailable","timestamp":1}})"},
       "Model unavailable"},
      {{.status = 201, .body = eventBody, .contentType = "text/event-stream"},
       "Unexpected server response (status code: 201)"},
  };
  for (const auto& [response, expected] : cases) {
    standIn.scriptNext("POST", kStreamPath, response);
    const auto outcome = run({.userPrompt = "p", .userContext = "c"});
    EXPECT_EQ(failureOf(outcome), QString::fromUtf8(expected)) << response.status;
    // Whatever the body held, a failed status delivers no events.
    EXPECT_TRUE(outcome.events.isEmpty()) << response.status;
  }
}

// The body of a failed request is read up to its limit and no further: a longer one ends the
// request with the status's error as far as the body came, which is no error document then (a
// hostile backend's error message of a hundred megabytes is never read, nor shown).
TEST_F(CompletionStreamTest, AnErrorBodyPastItsLimitIsNotRead) {
  // Builds an error document exactly `length` bytes long by padding its message with 'm'. Head and
  // tail together take 46 + 3 = 49 bytes, so lengths below 49 cannot be built. At length 200 the
  // message is 151 'm's, which is the first case's expected failure.
  const auto bodyOf = [](qsizetype length) {
    const std::string head = R"({"error":{"code":"E","timestamp":1,"message":")";
    const std::string tail = R"("}})";
    return head + std::string(length - head.size() - tail.size(), 'm') + tail;
  };
  // A 200-byte error-body limit, so the cases sit exactly at it, one byte past it, and megabytes
  // past it.
  client.setStreamLimits({.errorBodyBytes = 200});
  const struct {
    qsizetype length;
    QString failure;
    bool cut;
  } cases[] = {
      {200, QString(200 - 49, u'm'), false},
      {201, u"Internal server error"_s, true},
      {5 * 1024 * 1024, u"Internal server error"_s, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    Log::Capture log;
    standIn.scriptNext("POST", kStreamPath, {.status = 500, .body = bodyOf(c.length)});
    const auto outcome = run({.userPrompt = "p", .userContext = "c"});
    EXPECT_EQ(failureOf(outcome), c.failure);
    // The errorBodyCut line is logged exactly when the body passed the limit.
    EXPECT_EQ(log.contains(service_log::errorBodyCut(500, 200)), c.cut);
  }
}

TEST_F(CompletionStreamTest, SplitsLinesAcrossReadsAsBytesArrive) {
  // The first chunk ends between the two bytes of é (C3 A9), so decoding must wait for the rest of
  // the line instead of decoding each read. CRLF line endings are accepted. The 20 ms gap keeps
  // the chunks apart in time.
  standIn.scriptNext("POST", kStreamPath,
                     {.contentType = "text/event-stream",
                      .chunks = {"event: message\r\ndata: {\"delta\":\"caf\xC3", "\xA9\"}\r\n\r\n",
                                 "event: thinking\rdata: {\"delta\":\"lost\"}\n\n",
                                 "event: message\ndata: {\"delta\":\"last\"}\n\n",
                                 "event: error\ndata: {\"message\":\"pending at the end\"}"},
                      .chunkGap = std::chrono::milliseconds(20)});
  const auto outcome = run({.userPrompt = "p", .userContext = "c"});
  EXPECT_TRUE(outcome.finished);
  EXPECT_FALSE(outcome.error) << failureOf(outcome).toStdString();
  // A lone CR does not end the "event:" line; the event at the end lacks its blank line.
  EXPECT_EQ(outcome.events, (QList<Event>{Event{Event::Message{QStringLiteral("café")}},
                                          Event{Event::Message{QStringLiteral("last")}}}));
}

TEST_F(CompletionStreamTest, DeliversTheFirstEventBeforeTheRestIsSent) {
  standIn.scriptNext("POST", kStreamPath,
                     {.contentType = "text/event-stream",
                      .chunks = {"event: session\ndata: {\"chatSessionId\":\"s\"}\n\n",
                                 "event: done\ndata: {}\n\n"},
                      .holdBeforeChunk = 1});
  test::StreamRecorder recorder(client.createStream({.userPrompt = "p", .userContext = "c"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.outcome().events.isEmpty(); }, 10000));
  EXPECT_EQ(recorder.outcome().events, QList<Event>{Event{Event::Session{QStringLiteral("s")}}});
  EXPECT_FALSE(recorder.outcome().finished);

  // Releasing the hold lets the done event through and ends the stream normally.
  standIn.releaseHeld();
  const auto& outcome = recorder.waitForFinish();
  EXPECT_EQ(outcome.events.size(), 2);
  EXPECT_FALSE(outcome.error);
}

// A consumer that stops hears nothing more, and its request ends at once: a running answer's
// connection closes; a request not sent yet is never sent.
TEST_F(CompletionStreamTest, AStoppedConsumerEndsItsRequest) {
  // An endless answer repeats its chunk until the client goes away, so only the stop can end this
  // request.
  standIn.scriptNext("POST", kStreamPath,
                     {.contentType = "text/event-stream",
                      .chunks = {"event: message\ndata: {\"delta\":\"a\"}\n\n"},
                      .chunkGap = std::chrono::milliseconds(20),
                      .endless = true});
  test::StreamRecorder recorder(client.createStream({.userPrompt = "p", .userContext = "c"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.outcome().events.isEmpty(); }, 10000));
  EXPECT_EQ(standIn.openAnswers(), 1);
  recorder.stream().stop();
  EXPECT_TRUE(QTest::qWaitFor([&] { return standIn.openAnswers() == 0; }, 10000))
      << "the answer's connection is still open";
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.stream().isFinished(); }, 10000));
  // Runs any deliveries already queued before counting, so a late event would be seen.
  test::runQueued();
  EXPECT_EQ(recorder.outcome().events.size(), 1);
  // A stopped stream reports no normal finish.
  EXPECT_FALSE(recorder.outcome().finished);

  const size_t sent = standIn.requests().size();
  test::StreamRecorder early(client.createStream({.userPrompt = "p", .userContext = "c"}));
  early.stream().stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return early.stream().isFinished(); }, 10000));
  test::runQueued();
  EXPECT_EQ(standIn.requests().size(), sent);
  EXPECT_FALSE(early.outcome().finished);
}

// What Qt prints meanwhile: on a terminal, a user would see it.
class QtMessages {
 public:
  // Qt's message handler is a plain function without context, so the capture goes through the
  // static sink. Instances must not overlap: the inner one's destructor would clear the sink and
  // restore the outer's handler. While installed, messages are kept here and not passed on to the
  // previous handler.
  QtMessages() {
    sink() = &lines_;
    previous_ = qInstallMessageHandler(&QtMessages::handle);
  }
  ~QtMessages() {
    qInstallMessageHandler(previous_);
    sink() = nullptr;
  }
  const QStringList& lines() const { return lines_; }

 private:
  // A function-local static shared by handle() and the constructor and destructor.
  static QStringList*& sink() {
    static QStringList* lines = nullptr;
    return lines;
  }
  static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
    // A message that arrives once the sink is cleared is dropped.
    if (sink()) sink()->append(message);
  }
  QtMessageHandler previous_ = nullptr;
  QStringList lines_;
};

// One complete message event, reused as the opening chunk of several scripted answers.
const std::string kFirstEvent = "event: message\ndata: {\"delta\":\"a\"}\n\n";

// A server that stops sending, before its answer or in the middle of the stream, fails the
// request as timed out once nothing has moved for the request's time-out, and Qt stays quiet.
TEST_F(CompletionStreamTest, AServerThatStopsSendingTimesOut) {
  using namespace std::chrono_literals;
  // Long enough for the first event to come under valgrind on a loaded machine.
  client.setRequestTimeout(1500ms);
  // eventsFirst is how many events arrive before the silence that times the request out.
  struct Case {
    const char* name;
    ScriptedResponse response;
    size_t eventsFirst;
  };
  // Both silences outlast the 1.5 s time-out. The first is a 5 s delay before any answer; the
  // second is a hold after the first event that is never released during the run.
  const Case cases[] = {
      {"before the answer", {.body = "{}", .delay = 5s}, 0},
      {"mid-stream",
       {.contentType = "text/event-stream",
        .chunks = {kFirstEvent, kFirstEvent},
        .holdBeforeChunk = 1},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    standIn.scriptNext("POST", kStreamPath, c.response);
    // Captured per case, so each case's check covers only its own run.
    QtMessages messages;
    const auto outcome = run({.userPrompt = "p", .userContext = "c"});
    EXPECT_EQ(failureOf(outcome), QStringLiteral("The request timed out."));
    EXPECT_EQ(outcome.events.size(), c.eventsFirst);
    EXPECT_EQ(messages.lines(), QStringList());
    if (c.response.holdBeforeChunk) standIn.releaseHeld();
  }
  // The usage fetch is a plain GET rather than a stream, and it must end with the same time-out
  // text under the same 1.5 s setting.
  standIn.scriptNext("GET", "/api/v1/usage/limit", {.body = "{}", .delay = 5s});
  const auto usage = test::await(client.fetchUsageLimits());
  ASSERT_FALSE(usage);
  EXPECT_EQ(usage.error().description(), QStringLiteral("The request timed out."));
}

// A connection that ends before the whole answer, at any stage, says so; never "Unknown error".
TEST_F(CompletionStreamTest, AConnectionLostAtAnyStageIsNamed) {
  // All three stages of this test expect this text, or in the last one, an end without the done
  // event.
  const QString lost = QStringLiteral("The connection closed before the whole answer arrived");
  // A server that reads the request and goes away without a word.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  // Takes every pending connection, not just one, since several may queue before the signal is
  // handled.
  QObject::connect(&silent, &QTcpServer::newConnection, [&silent] {
    while (QTcpSocket* socket = silent.nextPendingConnection()) {
      // The socket is the lambda's context, so the connection goes away once deleteLater removes
      // the socket.
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
        socket->readAll();
        socket->abort();
        socket->deleteLater();
      });
    }
  });
  // Points at the silent server's port. The request fails as it goes out, before any status line.
  BackendAPIClient gone(QUrl(u"http://127.0.0.1:%1/api/v1"_s.arg(silent.serverPort())), tokens);
  test::StreamRecorder atRequest(gone.createStream({.userPrompt = "p", .userContext = "c"}));
  const auto outcome = atRequest.waitForFinish();
  EXPECT_EQ(failureOf(outcome), lost) << "as the request goes out";

  // Headers arrive, then part of an event line, then the connection drops.
  standIn.scriptNext(
      "POST", kStreamPath,
      {.body = "event: message\n", .contentType = "text/event-stream", .dropConnection = true});
  EXPECT_EQ(failureOf(run({.userPrompt = "p", .userContext = "c"})), lost) << "after the headers";

  // Mid-stream, in a chunked body, Qt sometimes ends the reply as if the body were whole. Then
  // the stream ends without its done event, which the session reports as no response; never as
  // anything unnamed.
  standIn.scriptNext(
      "POST", kStreamPath,
      {.contentType = "text/event-stream", .chunks = {kFirstEvent}, .dropAfterChunks = true});
  // Both endings Qt may produce are accepted. Only an unnamed error would fail here.
  const auto midStream = run({.userPrompt = "p", .userContext = "c"});
  if (midStream.error) {
    EXPECT_EQ(failureOf(midStream), lost) << "mid-stream";
  } else {
    EXPECT_EQ(midStream.events.size(), 1u);
    EXPECT_FALSE(midStream.events.last().as<StreamEvent::Done>()) << "mid-stream";
  }
}

TEST_F(CompletionStreamTest, AConnectionLostMidStreamIsATransportError) {
  // The same drop as the "after the headers" stage, now checked for its error type and not its
  // text.
  standIn.scriptNext(
      "POST", kStreamPath,
      {.body = "event: message\n", .contentType = "text/event-stream", .dropConnection = true});
  const auto outcome = run({.userPrompt = "p", .userContext = "c"});
  ASSERT_TRUE(outcome.error);
  EXPECT_TRUE(outcome.error->is<TransportError>()) << failureOf(outcome).toStdString();
}

// A line or an event's data no real answer reaches ends the stream at once with the named
// error: the events before it arrive, nothing after it does, and the rest is not read.
TEST_F(CompletionStreamTest, ALineOrAnEventPastItsLimitEndsTheStreamAsTooLarge) {
  const std::string first = "event: message\ndata: {\"delta\":\"first\"}\n\n";
  // Starts with a blank line so that, if read at all, it would end whatever was pending and
  // deliver an "after" event. The check that only "first" arrives shows it never is read.
  const std::string after = "\n\nevent: message\ndata: {\"delta\":\"after\"}\n\n";
  // Four quarters make exactly 1 MiB, so the following "b" makes a line one byte past it with no
  // line feed yet.
  const std::string quarter(256 * 1024, 'a');
  // Each line carries 64 KiB of data. Seventeen of them carry 1088 KiB, past the 1 MiB an event
  // may hold.
  const std::string dataLine = "data: " + std::string(64 * 1024, 'x') + "\n";
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
  };
  const std::vector<Case> cases = {
      {"a line without a line feed past 1 MiB",
       {first, quarter, quarter, quarter, quarter, "b", after}},
      {"an event of data lines past 1 MiB",
       [&] {
         std::vector<std::string> chunks{first, "event: message\n"};
         for (int i = 0; i < 17; ++i)
           chunks.push_back(dataLine);
         chunks.push_back(after);
         return chunks;
       }()},
  };
  for (const Case& c : cases) {
    standIn.scriptNext("POST", kStreamPath,
                       {.contentType = "text/event-stream", .chunks = c.chunks});
    const auto outcome = run({.userPrompt = "p", .userContext = "c"});
    // The stream still reports its end, with the too-large error as its outcome.
    EXPECT_TRUE(outcome.finished) << c.name;
    EXPECT_EQ(failureOf(outcome), u"The answer was too large."_s) << c.name;
    EXPECT_EQ(outcome.events, QList<Event>{Event{Event::Message{u"first"_s}}}) << c.name;
  }
}

// The whole answer may be as long as its limit and no longer, however its events are cut.
TEST_F(CompletionStreamTest, AnAnswerPastItsLimitEndsTheStreamAsTooLarge) {
  const std::string event = "event: message\ndata: {\"delta\":\"d\"}\n\n";  // 38 bytes
  // Ten copies of the event fit within the limit and an eleventh passes it.
  client.setStreamLimits({.answerBytes = 10 * 38});
  // Scripts each event as its own chunk, so the limit is reached across reads and not inside one.
  const auto answerOf = [&](int events) {
    std::vector<std::string> chunks(events, event);
    standIn.scriptNext("POST", kStreamPath,
                       {.contentType = "text/event-stream", .chunks = std::move(chunks)});
    return run({.userPrompt = "p", .userContext = "c"});
  };
  const auto atLimit = answerOf(10);
  EXPECT_FALSE(atLimit.error) << failureOf(atLimit).toStdString();
  EXPECT_EQ(atLimit.events.size(), 10);

  const auto past = answerOf(11);
  ASSERT_TRUE(past.error && past.error->is<AnswerTooLargeError>()) << failureOf(past).toStdString();
  EXPECT_EQ(*past.error->as<AnswerTooLargeError>(),
            AnswerTooLargeError{AnswerTooLargeError::Limit::answer});
  EXPECT_EQ(past.events.size(), 10) << "what came within the limit is delivered";
}

// The consumer's queue is bounded: once full the producer is told so and hears, once, when the
// consumer has taken every event; none is lost or reordered on the way. A stream that stopped
// never resumes its producer.
TEST(CompletionStreamQueueTest, AFullQueueHoldsTheProducerUntilTheConsumerTookIt) {
  auto [stream, continuation] = CompletionStream::create();
  test::StreamRecorder recorder(stream);
  int yielded = 0;
  // Each yield adds a tiny event, so many yields are needed before the queue reports full.
  while (!continuation.isFull()) {
    continuation.yield(Event{Event::Thinking{QString::number(yielded++)}});
  }
  EXPECT_GT(yielded, 1000) << "a small delta counts for little";
  int resumed = 0;
  qsizetype deliveredAtResume = -1;
  // Registered once the queue is full. The recorder's count at that moment shows the callback
  // waits until the consumer has taken everything.
  continuation.whenDrained([&] {
    ++resumed;
    deliveredAtResume = recorder.outcome().events.size();
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return resumed > 0; }, 20000));
  EXPECT_EQ(deliveredAtResume, yielded);
  EXPECT_FALSE(continuation.isFull());
  EXPECT_EQ(stream->queuedBytes(), 0);
  for (int i = 0; i < yielded; ++i) {
    ASSERT_EQ(recorder.outcome().events[i], Event{Event::Thinking{QString::number(i)}});
  }

  // One event as large as the bound fills it at once.
  continuation.yield(Event{Event::Message{QString(CompletionStream::kQueueBytes / 2, u'm')}});
  EXPECT_TRUE(continuation.isFull());
  continuation.whenDrained([&] { ++resumed; });
  // Finishing after the second whenDrained still lets that callback fire as the consumer empties
  // the queue, so resumed reaches 2.
  continuation.finish();
  recorder.waitForFinish();
  EXPECT_EQ(resumed, 2);
  EXPECT_EQ(recorder.outcome().events.size(), yielded + 1);

  // A fresh stream, filled until full and then stopped while a drain callback waits.
  auto [stopped, itsContinuation] = CompletionStream::create();
  while (!itsContinuation.isFull()) {
    itsContinuation.yield(Event{Event::Thinking{QStringLiteral("t")}});
  }
  itsContinuation.whenDrained([&] { ++resumed; });
  stopped->stop();
  // Stopping empties or releases the queue, yet after runQueued the callback has not run: resumed
  // stays at 2.
  EXPECT_FALSE(itsContinuation.isFull());
  test::runQueued();
  EXPECT_EQ(resumed, 2);
}

// An answer whose events arrive at once reaches the consumer whole and in order, while the reader
// waits for the consumer whenever the queue is full: past its bound the queue holds only what the
// read that filled it added (one read of 64 KiB completes at most one of the large events, so
// once the consumer took an event the queue is back within its bound).
TEST_F(CompletionStreamTest, EveryEventOfAnAnswerThatArrivesAtOnceIsDelivered) {
  const struct {
    const char* name;
    int events;
    int deltaLength;
    qsizetype pastBound;  // the most the queue holds past its bound as the consumer takes one
  } cases[] = {
      {"many small events", 40000, 0, qsizetype(256) << 10},
      {"large events", 30, 200 * 1000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto deltaOf = [&c](int i) {
      return std::to_string(i) + std::string(c.deltaLength, 'd');
    };
    std::string body;
    for (int i = 0; i < c.events; ++i) {
      body += "event: thinking\ndata: {\"delta\":\"" + deltaOf(i) + "\"}\n\n";
    }
    body += "event: done\ndata: {}\n\n";
    // The whole answer is a single chunk, so it arrives at once, far faster than the consumer
    // takes it.
    standIn.scriptNext("POST", kStreamPath, {.contentType = "text/event-stream", .chunks = {body}});
    test::StreamRecorder recorder(client.createStream({.userPrompt = "p", .userContext = "c"}));
    qsizetype mostQueued = 0;
    // Samples the queue as each event is handed over, when it is at its fullest from the
    // consumer's side.
    QObject::connect(&recorder.stream(), &CompletionStream::event,
                     [&] { mostQueued = std::max(mostQueued, recorder.stream().queuedBytes()); });
    const auto& outcome = recorder.waitForFinish(60000);
    EXPECT_FALSE(outcome.error) << failureOf(outcome).toStdString();
    ASSERT_EQ(outcome.events.size(), c.events + 1);
    for (int i = 0; i < c.events; ++i) {
      // Each event is matched by index against its own delta, so both a loss and a reordering fail
      // here.
      ASSERT_EQ(outcome.events[i], Event{Event::Thinking{QString::fromStdString(deltaOf(i))}});
    }
    EXPECT_TRUE(outcome.events.last().as<Event::Done>());
    EXPECT_LE(mostQueued, CompletionStream::kQueueBytes + c.pastBound);
  }
}

}  // namespace
}  // namespace velto
