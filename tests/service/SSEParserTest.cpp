#include <gtest/gtest.h>

#include <QCoreApplication>

#include "StreamTestSupport.h"
#include "TestSupport.h"
#include "service/SSELineSplitter.h"
#include "service/SSEParser.h"

namespace velto {
namespace {

using Event = StreamEvent;

// Feeds lines through a parser whose handler yields on a fresh stream.
test::StreamOutcome eventsOf(const QStringList& lines) {
  auto [stream, continuation] = CompletionStream::create();
  test::StreamRecorder recorder(stream);
  SSEParser parser([continuation](SSEEventType type, const std::optional<QByteArray>& data) {
    yieldStreamEvent(continuation, type, data);
  });
  for (const QString& line : lines)
    parser.parseLine(line);
  QCoreApplication::processEvents();
  return recorder.outcome();
}

Event message(const char* delta) {
  return Event{Event::Message{QString::fromUtf8(delta)}};
}

TEST(SSEParser, AssemblesEventsFromLines) {
  struct Case {
    const char* name;
    QStringList lines;
    QList<Event> expected;
  };
  const QList<Case> cases = {
      {"named with a blank", {"event: message", R"(data: {"delta":"Hi"})", ""}, {message("Hi")}},
      {"named without a blank", {"event:message", R"(data: {"delta":"Hi"})", ""}, {message("Hi")}},
      {"Unicode spaces trimmed",
       {QStringLiteral("event:\u00a0message\u2003"),
        QStringLiteral("data:\t{\"delta\":\"Hi\"}\u3000"), ""},
       {message("Hi")}},
      {"data lines joined by a line feed",
       {"event: usage", R"(data: {"inputTokens": 1,)", R"(data: "outputTokens": 2})", ""},
       {Event{Event::Usage{1, 2}}}},
      {"data without a name is dropped and the parser emptied",
       {R"(data: {"delta":"x"})", "", "event: message", R"(data: {"delta":"y"})", ""},
       {message("y")}},
      {"bare data line adds nothing while nothing is pending",
       {"event: message", "data:", R"(data: {"delta":"z"})", ""},
       {message("z")}},
      {"bare data line adds a line feed to pending data",
       {"event: message", R"(data: {"delta":)", "data:", R"(data: "w"})", ""},
       {message("w")}},
      {"comment inside an event",
       {"event: thinking", ": keep-alive", R"(data: {"delta":"t"})", ""},
       {Event{Event::Thinking{QStringLiteral("t")}}}},
      {"other fields ignored",
       {"id: 7", "event: session", "retry: 10", R"(data: {"chatSessionId":"s-1"})", ""},
       {Event{Event::Session{QStringLiteral("s-1")}}}},
      {"error events do not end the stream",
       {"event: error", R"(data: {"message":"boom"})", ""},
       {Event{Event::Error{QStringLiteral("boom")}}}},
      {"names are case-sensitive", {"event: Message", R"(data: {"delta":"x"})", ""}, {}},
      {"prefixes are case-sensitive", {"Event: message", R"(data: {"delta":"x"})", ""}, {}},
      {"unknown names deliver nothing", {"event: ping", R"(data: {"delta":"x"})", ""}, {}},
      {"undecodable data is dropped", {"event: message", R"(data: {"text":"x"})", ""}, {}},
      {"usage with a string count",
       {"event: usage", R"(data: {"inputTokens":"1","outputTokens":2})", ""},
       {}},
      {"an edit without reason drops the whole event",
       {"event: edits",
        R"(data: {"edits":[{"operation":"remove","reason":"r"},{"operation":"remove"}]})", ""},
       {}},
      {"a later name replaces an earlier one",
       {"event: thinking", "event: message", R"(data: {"delta":"m"})", ""},
       {message("m")}},
  };
  for (const Case& c : cases) {
    const auto outcome = eventsOf(c.lines);
    EXPECT_EQ(outcome.events, c.expected) << c.name;
    EXPECT_FALSE(outcome.finished) << c.name;
  }
}

TEST(SSEParser, DecodesEditsWithAbsentOptionalFields) {
  const auto outcome = eventsOf({"event: edits",
                                 R"(data: {"edits":[{"operation":"insert","reason":"Adds it.",)"
                                 R"("unknown":1},{"operation":"replace","id":"<<id:2>>",)"
                                 R"("position":"before","formatSameAs":"<<id:1>>","text":"New",)"
                                 R"("reason":"r","dbId":"db-9"}]})",
                                 ""});
  ASSERT_EQ(outcome.events.size(), 1);
  const auto* edits = outcome.events[0].as<Event::Edits>();
  ASSERT_TRUE(edits);
  EXPECT_EQ(edits->edits[0], (StreamingEdit{.operation = "insert", .reason = "Adds it."}));
  EXPECT_EQ(edits->edits[1],
            (StreamingEdit{"replace", "before", "<<id:2>>", "<<id:1>>", "New", "r", "db-9"}));
}

TEST(SSEParser, DoneFinishesTheStreamAndNothingFollows) {
  const auto outcome =
      eventsOf({"event: done", "data: {}", "", "event: message", R"(data: {"delta":"late"})", ""});
  EXPECT_EQ(outcome.events, QList<Event>{Event{Event::Done{}}});
  EXPECT_TRUE(outcome.finished);
  EXPECT_FALSE(outcome.error.has_value());
}

TEST(SSEParser, AnEmptyDoneKeepsItsNamePending) {
  // Nothing is delivered for the empty "done"; the next data block inherits the name.
  EXPECT_TRUE(eventsOf({"event: done", ""}).events.isEmpty());
  const auto outcome = eventsOf({"event: done", "", R"(data: {"delta":"x"})", ""});
  EXPECT_EQ(outcome.events, QList<Event>{Event{Event::Done{}}});
  EXPECT_TRUE(outcome.finished);
}

TEST(SSEParser, CommentsAreKeepAlivesWithoutData) {
  QList<std::pair<SSEEventType, std::optional<QByteArray>>> calls;
  SSEParser parser([&](SSEEventType type, const std::optional<QByteArray>& data) {
    calls.append({type, data});
  });
  parser.parseLine(u"event: message");
  parser.parseLine(u": still here");
  EXPECT_EQ(calls, (QList<std::pair<SSEEventType, std::optional<QByteArray>>>{
                       {SSEEventType::keepAlive, std::nullopt}}));
  EXPECT_EQ(parser.eventType, QByteArray("message"));
}

TEST(SSEParser, EventTypesByTheirExactNames) {
  EXPECT_EQ(sseEventType(u"edits"), SSEEventType::edits);
  EXPECT_EQ(sseEventType(u""), SSEEventType::keepAlive);
  EXPECT_EQ(sseEventType(u"Done"), std::nullopt);
  EXPECT_EQ(rawValue(SSEEventType::thinking), QStringLiteral("thinking"));
}

TEST(SSELineSplitter, CutsTrimsAndDecodesLines) {
  struct Case {
    const char* name;
    QList<QByteArray> chunks;
    QStringList expected;
  };
  const QList<Case> cases = {
      {"lines and a last line without a line feed", {"a\nb"}, {"a", "b"}},
      {"a character split across reads", {"caf\xC3", "\xA9\n"}, {QStringLiteral("café")}},
      {"CRLF ends a line like LF", {"x\r\n\r\n"}, {"x", ""}},
      {"a lone CR does not end a line", {"a\rb\n"}, {"a\rb"}},
      {"invalid UTF-8 is dropped",
       {"a\xFF"
        "b\xC0\xAF"
        "c\xED\xA0\x80"
        "d\n"},
       {"abcd"}},
      {"blanks are trimmed", {"  data: x \t\n"}, {"data: x"}},
      {"a blank last line is handed on trimmed", {"a\n  "}, {"a", ""}},
      {"nothing after the last line feed", {"a\n"}, {"a"}},
      {"a byte order mark starting a valid line is dropped",
       {"\xEF\xBB\xBF: c\n\xEF\xBB\xBF"},
       {": c"}},
      {"Unicode spaces and line breaks trimmed", {"\xE3\x80\x80x\xE2\x80\xA8\xC2\x85\n"}, {"x"}},
  };
  for (const Case& c : cases) {
    QStringList lines;
    SSELineSplitter splitter([&](QByteArrayView line) { lines.append(QString::fromUtf8(line)); });
    for (const QByteArray& chunk : c.chunks)
      splitter.feed(chunk);
    splitter.finish();
    EXPECT_EQ(lines, c.expected) << c.name;
  }
}

// A line may be as long as the limit; one byte more, in one read or across reads, and the
// splitter lets go of what it holds and hands on nothing after it.
TEST(SSELineSplitter, ALineLongerThanTheLimitEndsTheSplittingAndFreesItsBuffer) {
  struct Case {
    const char* name;
    QList<QByteArray> chunks;
    QStringList expected;
    bool overLimit;
  };
  const QList<Case> cases = {
      {"at the limit in one read", {"12345678\nb\n"}, {"12345678", "b"}, false},
      {"at the limit across reads", {"1234", "5678", "\nb"}, {"12345678", "b"}, false},
      {"at the limit, CR included", {"1234567\r\n"}, {"1234567"}, false},
      {"one past the limit in one read", {"a\n123456789\nb\n"}, {"a"}, true},
      {"one past the limit across reads", {"a\n1234", "5678", "9", "\nb\n"}, {"a"}, true},
      {"past the limit without a line feed", {"123456789"}, {}, true},
  };
  for (const Case& c : cases) {
    QStringList lines;
    SSELineSplitter splitter([&](QByteArrayView line) { lines.append(QString::fromUtf8(line)); },
                             8);
    bool fed = true;
    for (const QByteArray& chunk : c.chunks)
      fed = splitter.feed(chunk) && fed;
    EXPECT_EQ(fed, !c.overLimit) << c.name;
    EXPECT_EQ(splitter.isOverLimit(), c.overLimit) << c.name;
    if (c.overLimit) {
      EXPECT_EQ(splitter.heldBytes(), 0) << c.name;
    }
    splitter.finish();
    EXPECT_EQ(lines, c.expected) << c.name;
  }
}

// An event's data, its lines joined by line feeds, may be as long as the limit; past it the
// pending event is freed and nothing more is assembled.
TEST(SSEParser, DataLongerThanTheLimitEndsTheParsingAndFreesTheEvent) {
  const auto parse = [](const QStringList& lines) {
    QList<QByteArray> events;
    SSEParser parser(
        [&](SSEEventType, const std::optional<QByteArray>& data) {
          if (data) events.append(*data);
        },
        8);
    for (const QString& line : lines)
      parser.parseLine(line);
    return std::pair(events,
                     parser.isOverLimit() ? std::optional(parser.heldBytes()) : std::nullopt);
  };
  const auto [atLimit, notOver] =
      parse({"event: message", "data: 1234", "data: 567", "", "event: message", "data: x", ""});
  EXPECT_EQ(atLimit, (QList<QByteArray>{"1234\n567", "x"}));
  EXPECT_EQ(notOver, std::nullopt);

  const auto [past, held] =
      parse({"event: message", "data: 1234", "data: 5678", "", "event: message", "data: x", ""});
  EXPECT_TRUE(past.isEmpty());
  EXPECT_EQ(held, 0) << "the pending data is freed";
}

}  // namespace
}  // namespace velto
