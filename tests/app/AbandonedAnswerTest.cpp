// The program as `main` builds it (over a simulated desktop) against the stand-in: an answer
// nobody can see any more ends at once, its connection closed, so that answers left running
// never use up the few connections the network opens to the backend.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "SimulatedProgram.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "core/Log.h"

namespace velto {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using standin::StandIn;

std::string sse(const char* name, const QJsonObject& data) {
  return std::string("event: ") + name +
         "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString() + "\n\n";
}

class AbandonedAnswerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.startSignedIn(standIn));
    field = &sim.desktop.open(u"Mousepad"_s, AttributedText(u"teh cat sat"_s), 0);
  }

  void TearDown() override {
    sim.program.reset();
    test::runQueued();
  }

  AppServices& services() { return sim.services(); }
  FloatingWindowController& prompt() { return services().promptWindow(); }

  // The user is back in the editor and presses the hot key: a new prompt window and session.
  std::shared_ptr<ChatViewModel> hotKey() {
    sim.desktop.focus(field);
    const auto before = prompt().chatViewModel();
    EXPECT_TRUE(sim.hotKeys.release());
    const bool shown = QTest::qWaitFor(
        [&] {
          return prompt().chatViewModel() != before && prompt().chatViewModel() &&
                 !prompt().isShowing();
        },
        10000);
    EXPECT_TRUE(shown) << "the prompt window did not open";
    return shown ? prompt().chatViewModel() : nullptr;
  }

  // The next answer: these events, then nothing but a comment now and then, for ever.
  void scriptEndless(std::vector<std::string> events,
                     std::chrono::milliseconds gap = std::chrono::milliseconds(20)) {
    standIn.scriptNext("POST", "/api/v1/stream",
                       {.contentType = "text/event-stream",
                        .chunks = std::move(events),
                        .chunkGap = gap,
                        .endless = true});
  }

  void send(const QString& text) { prompt().handlePrompt(Prompt{.text = text}); }

  bool answerOpens(const ChatViewModel& session) {
    return QTest::qWaitFor(
        [&] { return session.currentThinking().has_value() && standIn.openAnswers() == 1; }, 10000);
  }

  bool answersClosed() {
    return QTest::qWaitFor([&] { return standIn.openAnswers() == 0; }, 10000);
  }

  StandIn standIn;
  test::SimulatedProgram sim;
  SimTextField* field = nullptr;
  Log::Capture log;
};

// Seven prompts left on answers that never end, each replaced by the next hot key (one closed
// with Escape first, which alone keeps it going), then an eighth is answered: never more than
// one answer was open, and the backend still answers everything else.
TEST_F(AbandonedAnswerTest, AReplacedSessionsAnswerEndsAtOnce) {
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const auto session = hotKey();
    ASSERT_TRUE(session);
    ASSERT_TRUE(answersClosed()) << "the answer of the session replaced is still open";
    if (i == 3) {
      // Escape: the window goes, the answer goes on while its session is the current one.
      scriptEndless({sse("thinking", {{"delta", "Hmm"}}), sse("thinking", {{"delta", ", yes"}})},
                    200ms);
      send(u"Shorten it"_s);
      ASSERT_TRUE(answerOpens(*session));
      prompt().closeWindow();
      ASSERT_EQ(prompt().window(), nullptr);
      EXPECT_TRUE(
          QTest::qWaitFor([&] { return session->currentThinking() == u"Hmm, yes"_s; }, 10000))
          << "the answer is still read after Escape";
      EXPECT_EQ(standIn.openAnswers(), 1);
      continue;
    }
    scriptEndless({sse("thinking", {{"delta", "Hmm"}})});
    send(u"Shorten it"_s);
    ASSERT_TRUE(answerOpens(*session));
  }

  const auto last = hotKey();
  ASSERT_TRUE(last);
  ASSERT_TRUE(answersClosed());
  send(u"Fix the typo"_s);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return last->currentChatState() == ChatState::reviewing; }, 15000))
      << log.lines().join(u'\n').toStdString();
  EXPECT_FALSE(last->currentError());
  EXPECT_LE(standIn.mostOpenAnswers(), 1) << "answers were open at the same time";

  auto usage = services().usage().fetchUsage();
  test::await(std::move(usage), 20s);
  EXPECT_FALSE(services().usage().error()) << "the backend still answers other requests";
  EXPECT_TRUE(services().usage().usageData());
}

// Signing out with an answer running: the prompt window closes and the answer ends.
TEST_F(AbandonedAnswerTest, SigningOutEndsTheRunningAnswer) {
  const auto session = hotKey();
  ASSERT_TRUE(session);
  scriptEndless({sse("thinking", {{"delta", "Hmm"}})});
  send(u"Shorten it"_s);
  ASSERT_TRUE(answerOpens(*session));

  auto signedOut = sim.program->app().signOut();
  EXPECT_TRUE(test::await(std::move(signedOut)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !services().account().isAuthenticated(); }, 10000));
  EXPECT_TRUE(answersClosed()) << "the answer is still open after the sign-out";
  EXPECT_EQ(prompt().window(), nullptr);
  EXPECT_EQ(prompt().chatViewModel(), nullptr);
}

}  // namespace
}  // namespace velto
