#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include "FakeTokenProvider.h"
#include "InspectorsTestSupport.h"
#include "PublishedProperties.h"
#include "RedlineModelServices.h"
#include "TestSupport.h"
#include "capture/ScreenshotManager.h"
#include "core/Log.h"
#include "inspectors/attributed_string/AttributedStringDebugViewModel.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimScreenCapture.h"
#include "service/BackendAPIClient.h"
#include "service/CompletionStream.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using standin::StandIn;
using test::editsEvent;
using test::scriptStream;
using test::sse;

// "<<id:1>> First line." and "<<id:2>> Second line."
const QString kText = u"First line.\nSecond line."_s;

QJsonObject replaceEdit(const char* block, const char* text) {
  QJsonObject edit;
  edit.insert(u"operation"_s, u"replace"_s);
  edit.insert(u"id"_s, QString::fromLatin1(block));
  edit.insert(u"text"_s, QString::fromLatin1(text));
  edit.insert(u"reason"_s, u"clearer"_s);
  return edit;
}

QJsonObject insertEdit(const char* block, const char* text) {
  QJsonObject edit = replaceEdit(block, text);
  edit.insert(u"operation"_s, u"insert"_s);
  edit.insert(u"position"_s, u"after"_s);
  return edit;
}

QJsonArray editList(std::initializer_list<QJsonObject> edits) {
  QJsonArray list;
  for (const QJsonObject& edit : edits)
    list.append(edit);
  return list;
}

class AttributedStringDebugViewModelTest : public testing::Test,
                                           protected test::RedlineModelServices {
 protected:
  void SetUp() override {
    model.setAttributedString(AttributedText(kText));
    model.setCurrentRedlineDocument(RedlineDocument(AttributedText(kText)));
  }

  void TearDown() override {
    standIn.releaseHeld();
    for (const auto& stream : streams) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return stream->isFinished(); }, 20000));
    }
    test::runQueued();
  }

  // Sends a prompt and keeps its stream so the test can wait for it.
  void send(const QString& prompt) {
    model.setUserPrompt(prompt);
    model.sendMessage();
    if (model.currentStream() && (streams.empty() || streams.back() != model.currentStream())) {
      streams.push_back(model.currentStream());
    }
  }

  // Waits until the last stream has ended and everything it delivers is out.
  void waitForStreamEnd() {
    ASSERT_FALSE(streams.empty());
    const auto stream = streams.back();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream->isDelivered(); }, 20000));
    test::runQueued();
  }

  QJsonObject lastBody() const {
    const auto requests = standIn.requests();
    EXPECT_FALSE(requests.empty());
    if (requests.empty()) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(requests.back().body)).object();
  }

  size_t streamRequests() const {
    size_t count = 0;
    for (const auto& request : standIn.requests())
      count += request.path == test::kStreamPath;
    return count;
  }

  AttributedStringDebugViewModel model{backend, screenshots};
  std::vector<std::shared_ptr<CompletionStream>> streams;
  Log::Capture log;
};

// A prompt of blanks is a prompt: it goes as typed, with the numbered text alone; the turn
// keeps it in its message; a second send while the turn runs is ignored.
TEST_F(AttributedStringDebugViewModelTest, SendsThePromptAsTypedAndOnlyFromIdle) {
  EXPECT_FALSE(model.canSendMessage()) << "no prompt yet";
  model.setUserPrompt(u"   "_s);
  EXPECT_TRUE(model.canSendMessage());
  scriptStream(standIn, {sse("thinking", {{"delta", "hm"}}), sse("done", {})}, 1);
  send(u"   "_s);
  EXPECT_EQ(model.currentChatState(), ChatState::thinking);
  EXPECT_TRUE(model.isStreaming());
  EXPECT_EQ(model.userPrompt(), QString());

  model.setUserPrompt(u"again"_s);
  EXPECT_FALSE(model.canSendMessage());
  model.sendMessage();
  EXPECT_EQ(model.userPrompt(), u"again"_s) << "the ignored send leaves the prompt";

  ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentThinking() == u"hm"_s; }, 20000));
  standIn.releaseHeld();
  waitForStreamEnd();
  EXPECT_EQ(streamRequests(), 1u);
  const QJsonObject body = lastBody();
  EXPECT_EQ(body.keys(), (QStringList{u"userContext"_s, u"userPrompt"_s}));
  EXPECT_EQ(body.value(u"userPrompt"_s).toString(), u"   "_s);
  EXPECT_EQ(body.value(u"userContext"_s).toString(),
            u"<<id:1>> First line.\n<<id:2>> Second line.\n"_s);
  ASSERT_EQ(model.messages().size(), 1);
  EXPECT_EQ(model.messages()[0].userPrompt, u"   "_s);
}

// A turn without edits: idle, the running texts gone into one message, a document without
// edits; every published property is announced after it is stored.
TEST_F(AttributedStringDebugViewModelTest, ATurnWithoutEditsEndsIdleWithOneMessage) {
  test::PublishedProperties properties(model);
  EXPECT_TRUE(properties.allNotify());
  scriptStream(standIn,
               {sse("thinking", {{"delta", "Let me "}}), sse("thinking", {{"delta", "see"}}),
                sse("message", {{"delta", "Looks fine."}}),
                sse("usage", {{"inputTokens", 7}, {"outputTokens", 3}}), sse("done", {})});
  send(u"Check it"_s);
  waitForStreamEnd();
  EXPECT_EQ(model.currentChatState(), ChatState::idle);
  EXPECT_FALSE(model.isStreaming());
  EXPECT_EQ(model.currentThinking(), std::nullopt);
  EXPECT_EQ(model.currentMsgToUser(), std::nullopt);
  ASSERT_EQ(model.messages().size(), 1);
  EXPECT_EQ(model.messages()[0].thinkingContent, u"Let me see"_s);
  EXPECT_EQ(model.messages()[0].messageToUser, u"Looks fine."_s);
  ASSERT_TRUE(model.currentRedlineDocument());
  EXPECT_TRUE(model.currentRedlineDocument()->edits.isEmpty());
  EXPECT_EQ(model.currentUsageTokens(), (AttributedStringDebugViewModel::UsageTokens{7, 3}));
  EXPECT_TRUE(model.canSendMessage() == false) << "the prompt was emptied";
  EXPECT_TRUE(properties.readNewValuesOnNotify({u"userPrompt"_s, u"messages"_s,
                                                u"currentThinking"_s, u"currentMsgToUser"_s,
                                                u"currentChatState"_s, u"isStreaming"_s}));
}

// Two edits events make one list whose order rises across both; accepting all five one by one
// reaches reviewed on the fifth, and Apply changes the model's text only.
TEST_F(AttributedStringDebugViewModelTest, EditsOfSeveralEventsAreReviewedAndApplied) {
  scriptStream(standIn,
               {editsEvent(editList({insertEdit("<<id:1>>", "A"), insertEdit("<<id:1>>", "B")})),
                editsEvent(editList({insertEdit("<<id:1>>", "C"), insertEdit("<<id:2>>", "D"),
                                     replaceEdit("<<id:2>>", "Last line.")})),
                sse("done", {})});
  send(u"Add"_s);
  waitForStreamEnd();
  ASSERT_EQ(model.currentChatState(), ChatState::reviewing);
  const QList<TextEdit> edits = model.currentRedlineDocument()->edits;
  ASSERT_EQ(edits.size(), 5);
  for (qsizetype i = 0; i < edits.size(); ++i)
    EXPECT_EQ(edits[i].orderIndex, i);
  EXPECT_FALSE(model.canApply());

  for (qsizetype i = 0; i < edits.size(); ++i) {
    EXPECT_EQ(model.currentChatState(), ChatState::reviewing) << i;
    model.acceptEdit(edits[i].id);
  }
  EXPECT_EQ(model.currentChatState(), ChatState::reviewed);
  EXPECT_TRUE(model.canApply());

  // Back to pending: still reviewed, but nothing to apply until it is decided again.
  model.markEditPending(edits[0].id);
  EXPECT_EQ(model.currentChatState(), ChatState::reviewed);
  EXPECT_FALSE(model.canApply());
  model.applyChanges();
  EXPECT_EQ(model.currentChatState(), ChatState::reviewed) << "nothing applied";
  model.acceptEdit(edits[0].id);

  const AttributedText expected = model.currentRedlineDocument()->finalAttributedText();
  model.applyChanges();
  EXPECT_EQ(model.currentChatState(), ChatState::idle);
  EXPECT_EQ(model.attributedString(), expected);
  EXPECT_TRUE(model.attributedString()->text().contains(u"Last line."_s));
  // The insertions after line 1 keep their arrival order.
  const QString text = model.attributedString()->text();
  EXPECT_LT(text.indexOf(u'A'), text.indexOf(u'B'));
  EXPECT_LT(text.indexOf(u'B'), text.indexOf(u'C'));
  ASSERT_TRUE(model.currentRedlineDocument());
  EXPECT_EQ(model.currentRedlineDocument()->originalAttributedString, expected);
  EXPECT_TRUE(model.currentRedlineDocument()->edits.isEmpty());
}

// Rejecting everything applies nothing; decisions without a document or for an unknown edit
// do nothing.
TEST_F(AttributedStringDebugViewModelTest, ApplyWithEveryEditRejectedKeepsTheText) {
  scriptStream(
      standIn,
      {editsEvent(editList({replaceEdit("<<id:1>>", "One."), replaceEdit("<<id:2>>", "Two.")})),
       sse("done", {})});
  send(u"Shorten"_s);
  waitForStreamEnd();
  model.acceptEdit(QUuid::createUuid());
  EXPECT_EQ(model.currentChatState(), ChatState::reviewing);
  model.rejectAllEdits();
  EXPECT_EQ(model.currentChatState(), ChatState::reviewed);
  model.applyChanges();
  EXPECT_EQ(model.currentChatState(), ChatState::idle);
  EXPECT_EQ(model.attributedString()->text(), kText);
  EXPECT_TRUE(model.currentRedlineDocument()->edits.isEmpty());

  model.setCurrentRedlineDocument(std::nullopt);
  model.acceptAllEdits();
  model.applyChanges();
  EXPECT_EQ(model.currentChatState(), ChatState::idle);
}

// Cancel keeps what arrived and goes idle; the next send clears it. A stream held back across
// the cancel and a new turn delivers nothing into the new one.
TEST_F(AttributedStringDebugViewModelTest, CancelKeepsThePartialTextAndSilencesTheOldStream) {
  scriptStream(standIn,
               {sse("thinking", {{"delta", "partial"}}),
                editsEvent(editList({replaceEdit("<<id:1>>", "Late.")})),
                sse("message", {{"delta", "late"}}), sse("done", {})},
               1);
  send(u"First"_s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentThinking().has_value(); }, 20000));
  model.cancelStream();
  EXPECT_EQ(model.currentChatState(), ChatState::idle);
  EXPECT_FALSE(model.isStreaming());
  EXPECT_EQ(model.currentThinking(), u"partial"_s);

  scriptStream(standIn, {sse("message", {{"delta", "fresh"}})}, 1);
  send(u"Second"_s);
  EXPECT_EQ(model.currentThinking(), std::nullopt) << "a new turn clears the old text";
  ASSERT_TRUE(QTest::qWaitFor([&] { return streamRequests() == 2; }, 20000));
  standIn.releaseHeld();
  ASSERT_TRUE(QTest::qWaitFor([&] { return streams.front()->isFinished(); }, 20000));
  waitForStreamEnd();
  EXPECT_EQ(model.currentMsgToUser(), u"fresh"_s);
  EXPECT_TRUE(model.currentRedlineDocument()->edits.isEmpty());
  EXPECT_TRUE(model.messages().isEmpty()) << "neither turn finished";
  // The second stream ended without done: the turn waits, not streaming, for a cancel.
  EXPECT_FALSE(model.isStreaming());
  EXPECT_EQ(model.currentChatState(), ChatState::thinking);
  model.cancelStream();
  EXPECT_EQ(model.currentChatState(), ChatState::idle);
}

// An error event closes the turn: its text follows the message, one message is kept, and
// nothing read after it changes the review.
TEST_F(AttributedStringDebugViewModelTest, AnErrorEventClosesTheTurnAndReadingStops) {
  scriptStream(
      standIn,
      {sse("message", {{"delta", "Working"}}), sse("error", {{"message", "Model overloaded"}}),
       editsEvent(editList({replaceEdit("<<id:1>>", "Late.")})), sse("done", {})});
  send(u"Go"_s);
  waitForStreamEnd();
  ASSERT_EQ(model.messages().size(), 1);
  EXPECT_EQ(model.messages()[0].messageToUser, u"Working\n\nError: Model overloaded"_s);
  EXPECT_EQ(model.currentChatState(), ChatState::idle);
  EXPECT_FALSE(model.isStreaming());
  EXPECT_TRUE(model.currentRedlineDocument()->edits.isEmpty());
}

// A failed request (here the backend's 500) closes the turn with "Error: " and its text.
TEST_F(AttributedStringDebugViewModelTest, AFailedRequestClosesTheTurn) {
  standIn.scriptNext(
      "POST", test::kStreamPath,
      {.status = 500, .body = R"({"error":"boom"})", .contentType = "application/json"});
  send(u"Go"_s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isStreaming(); }, 20000));
  test::runQueued();
  ASSERT_EQ(model.messages().size(), 1);
  EXPECT_TRUE(model.messages()[0].messageToUser->startsWith(u"Error: "_s));
  EXPECT_EQ(model.currentChatState(), ChatState::idle);
}

// The text replaced while a turn runs: the edits and the redline refer to the text the
// request was made from.
TEST_F(AttributedStringDebugViewModelTest, TheRedlineIsBuiltFromTheDocumentSent) {
  scriptStream(standIn,
               {sse("thinking", {{"delta", "t"}}),
                editsEvent(editList({replaceEdit("<<id:2>>", "Changed.")})), sse("done", {})},
               1);
  send(u"Edit"_s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentThinking().has_value(); }, 20000));
  const AttributedText replacement(u"Something else entirely, much longer than before."_s);
  model.setAttributedString(replacement);
  model.setCurrentRedlineDocument(RedlineDocument(replacement));
  standIn.releaseHeld();
  waitForStreamEnd();
  ASSERT_EQ(model.currentChatState(), ChatState::reviewing);
  const RedlineDocument& redline = *model.currentRedlineDocument();
  EXPECT_EQ(redline.originalText, kText);
  ASSERT_EQ(redline.edits.size(), 1);
  EXPECT_EQ(redline.edits[0].originalText, u"Second line."_s);
  model.acceptAllEdits();
  model.applyChanges();
  EXPECT_EQ(model.attributedString()->text(), u"First line.\nChanged."_s);
}

// With the screenshot asked for: none when screen recording is denied, a PNG data URL when it
// is granted.
TEST_F(AttributedStringDebugViewModelTest, SendsAScreenshotOnlyWhenOneWasTaken) {
  model.setIncludeScreenshot(true);
  for (const bool granted : {false, true}) {
    SCOPED_TRACE(granted ? "granted" : "denied");
    desktop.screenRecordingGranted = granted;
    scriptStream(standIn, {sse("done", {})});
    send(u"Look"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return streamRequests() == (granted ? 2u : 1u); }, 20000));
    if (model.currentStream() && streams.back() != model.currentStream()) {
      streams.push_back(model.currentStream());
    }
    waitForStreamEnd();
    const QJsonObject body = lastBody();
    EXPECT_EQ(body.contains(u"screenshot"_s), granted);
    EXPECT_EQ(model.currentScreenshotURL().has_value(), granted);
    if (granted) {
      EXPECT_TRUE(body.value(u"screenshot"_s).toString().startsWith(u"data:image/png;base64,"_s));
      EXPECT_EQ(model.messages().last().screenshotURL, model.currentScreenshotURL());
    }
  }
}

}  // namespace
}  // namespace velto
