// The program as `main` builds it (over a simulated desktop) against the stand-in: the user's
// writing reaches no log line. Each text of the road, from the hot key to the text written back,
// holds a word of its own, and none of the words is in a line of standard output or of the
// system log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "SimulatedProgram.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "chat/LogLines.h"
#include "core/Log.h"
#include "prompt/input/LogLines.h"
#include "prompt/window/InputView.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using standin::StandIn;

std::string sse(const char* name, const QJsonObject& data) {
  return std::string("event: ") + name +
         "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString() + "\n\n";
}

class WritingOutOfTheLogsTest : public testing::Test {
 protected:
  void SetUp() override {
    sim.useStandIn(standIn);
    standIn.setOnboardingCompleted(StandIn::kTestUserId, true);
    standIn.seed(
        std::string(R"({"users":{")") + StandIn::kTestUserId +
        R"(":{"documents":[{"id":"doc-notes","name":"Saffron notes",)"
        R"("updated_at":"2024-01-01T00:00:00Z","content_json":{"type":"doc","content":)"
        R"([{"type":"paragraph","content":[{"type":"text","text":"Saffron first."}]}]}}]}}})");
    sim.storeSession(standIn, StandIn::kTestUserId, u"test@velto.invalid"_s);
    sim.start().start(nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return services().account().isAuthenticated() && sim.hotKeys.registered; }, 10000));
  }

  void TearDown() override {
    sim.program.reset();
    test::runQueued();
  }

  AppServices& services() { return sim.services(); }
  FloatingWindowController& prompt() { return services().promptWindow(); }

  StandIn standIn;
  test::SimulatedProgram sim;
  Log::Capture log;
};

TEST_F(WritingOutOfTheLogsTest, NoWordOfTheUsersReachesALogLine) {
  // Which text each word stands in: the user's, and what the server made of them.
  const QStringList words{u"Zanzibar"_s, u"Marigold"_s, u"Heliotrope"_s,
                          u"Tamarind"_s, u"Juniper"_s,  u"Saffron"_s};
  SimTextField& field =
      sim.desktop.open(u"Mousepad"_s, AttributedText(u"Dear Zanzibar team,\nthe plan"_s), 0);

  QJsonObject edit;
  edit.insert("operation", "replace");
  edit.insert("id", "<<id:1>>");
  edit.insert("text", "Dear Heliotrope team,");
  edit.insert("reason", "Heliotrope instead of Zanzibar.");
  QJsonArray edits;
  edits.append(edit);
  QJsonObject body;
  body.insert("edits", edits);
  standIn.scriptNext("POST", "/api/v1/stream",
                     {.contentType = "text/event-stream",
                      .chunks = {sse("thinking", {{"delta", "Tamarind, then Zanzibar."}}),
                                 sse("message", {{"delta", "Juniper: one change."}}),
                                 sse("edits", body), sse("done", {})}});

  sim.desktop.focus(&field);
  ASSERT_TRUE(sim.hotKeys.release());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return prompt().chatViewModel() && !prompt().isShowing() && prompt().window(); },
      10000))
      << "the prompt window did not open";
  const std::shared_ptr<ChatViewModel> session = prompt().chatViewModel();
  ASSERT_TRUE(session->initialDocument()) << "the field was not read";
  ASSERT_TRUE(QTest::qWaitForWindowActive(prompt().window()));

  // The prompt, typed and sent with a document of the library (loaded for the window's picker).
  ASSERT_TRUE(QTest::qWaitFor([&] { return !services().library().library().isEmpty(); }, 10000))
      << "the library did not load";
  InputViewModel& input = prompt().inputView()->model();
  LibrarySelection selection;
  selection.selections[u"doc-notes"_s] = LibrarySelection::DocumentSelection::full();
  input.setLibrarySelection(selection);
  QWidget* typing = QApplication::focusWidget();
  ASSERT_TRUE(typing);
  QTest::keyClicks(typing, u"Greet Marigold"_s);
  ASSERT_EQ(input.prompt(), u"Greet Marigold"_s);
  const bool screenshot = input.isScreenshotIncluded();
  QTest::keyClick(typing, Qt::Key_Return);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return session->currentChatState() == ChatState::reviewing; }, 15000))
      << log.lines().join(u'\n').toStdString();
  std::string request;
  for (const auto& sent : standIn.requests()) {
    if (sent.method == "POST" && sent.path == "/api/v1/stream") request = sent.body;
  }
  ASSERT_NE(request.find("Saffron first."), std::string::npos) << "the library went with it";

  // Reviewed and applied from the keys.
  QWidget* window = prompt().window();
  QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(session->canApply());
  QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto& versions = session->documentVersions();
        return versions.size() == 1 && versions[0].writeBack != WriteBackStatus::pending;
      },
      10000));
  EXPECT_EQ(field.text.text(), u"Dear Heliotrope team,\nthe plan"_s);

  // The lines say how long the texts were instead.
  EXPECT_TRUE(log.contains(prompt_input_log::submitting(14, screenshot, {})))
      << log.lines().join(u'\n').toStdString();
  EXPECT_TRUE(log.systemLines().contains(chat_log::textLength(u"Text", u"Dear Heliotrope team,"_s)))
      << log.systemLines().join(u'\n').toStdString();
  const QStringList lines = log.lines() + log.systemLines();
  for (const QString& word : words) {
    for (const QString& line : lines) {
      EXPECT_FALSE(line.contains(word, Qt::CaseInsensitive))
          << word.toStdString() << " in: " << line.toStdString();
    }
  }
}

}  // namespace
}  // namespace velto
