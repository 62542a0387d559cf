#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "AccountFixture.h"
#include "FakeScheduler.h"
#include "PublishedProperties.h"
#include "TestSupport.h"
#include "capture/AccessibilityManager.h"
#include "capture/CaptureError.h"
#include "capture/StoredFocusManager.h"
#include "capture/TargetWindow.h"
#include "chat/ChatViewModel.h"
#include "chat/LogLines.h"
#include "data/LibraryManager.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/SimDesktop.h"
#include "service/LogLines.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using standin::ScriptedResponse;
using standin::StandIn;

const std::string kStream = "/api/v1/stream";

std::string sse(const char* name, const QJsonObject& data) {
  return std::string("event: ") + name +
         "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString() + "\n\n";
}

std::string editsEvent(const QList<QJsonObject>& edits) {
  QJsonArray array;
  for (const QJsonObject& edit : edits)
    array.append(edit);
  return sse("edits", {{"edits", array}});
}

QJsonObject replaceBlock(int block, const char* text, const char* dbId = nullptr) {
  QJsonObject edit{{"operation", "replace"},
                   {"id", QStringLiteral("<<id:%1>>").arg(block)},
                   {"text", text},
                   {"reason", "Better."}};
  if (dbId) edit.insert("dbId", dbId);
  return edit;
}

class ChatViewModelTest : public test::AccountFixture {
 protected:
  void SetUp() override {
    storeSession(StandIn::kTestUserId);
    launchAccount();
    library = std::make_unique<LibraryManager>(*backend, *account);
    waitUntilRestored();
    field = &desktop.open(u"Mousepad"_s, AttributedText(kDocument), 3);
    storedFocus.storeFocusedElement();
    session = ChatViewModel::create(*backend, *library,
                                    ChatDesktop{target, [this] { ++veltoActivations; }, scheduler});
    session->setInitialDocument(AttributedText(kDocument));
    session->onToggleDocumentExpansion = [this](bool expanded) { expansions.append(expanded); };
  }

  void script(std::vector<std::string> chunks) {
    standIn.scriptNext("POST", kStream,
                       {.contentType = "text/event-stream", .chunks = std::move(chunks)});
  }

  void send(const QString& prompt) {
    next.text = prompt;
    session->sendMessage(next);
  }

  bool settled() {
    return QTest::qWaitFor([&] { return session->currentChatState() != ChatState::thinking; },
                           10000);
  }

  QJsonObject lastRequestBody() const {
    const auto requests = standIn.requests();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
      if (it->path == kStream)
        return QJsonDocument::fromJson(QByteArray::fromStdString(it->body)).object();
    }
    return {};
  }

  const QString kDocument = u"Hello wrold\n\nSecond line"_s;
  MemoryClipboard clipboard;
  SimDesktop desktop{clipboard};
  StoredFocusManager storedFocus{desktop, desktop, {}};
  AccessibilityManager capture{clipboard, desktop, desktop, {}, &desktop};
  TargetWindow target{{clipboard, desktop, desktop, storedFocus, capture, &desktop}};
  SimTextField* field = nullptr;
  int veltoActivations = 0;
  test::FakeScheduler scheduler;  // the refresh badge's while
  Prompt next;                    // what goes with the prompts sent
  std::unique_ptr<LibraryManager> library;
  std::shared_ptr<ChatViewModel> session;
  QList<bool> expansions;
};

TEST_F(ChatViewModelTest, AResponseWithEditsGoesToReview) {
  script({sse("session", {{"chatSessionId", "123e4567-e89b-12d3-a456-426614174000"}}),
          sse("thinking", {{"delta", "Look"}}), sse("thinking", {{"delta", "ing."}}),
          sse("message", {{"delta", "One "}}), sse("message", {{"delta", "fix."}}),
          editsEvent({replaceBlock(1, "Hello world", "db-1")}), sse("done", {})});
  send(u"Fix typos"_s);
  EXPECT_EQ(session->currentChatState(), ChatState::thinking);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return session->currentChatState() == ChatState::reviewing; }, 10000));

  EXPECT_EQ(session->messages().size(), 1);
  const ChatMessage& message = session->messages().first();
  EXPECT_EQ(message.thinkingContent, u"Looking."_s);
  EXPECT_EQ(message.messageToUser, u"One fix."_s);
  EXPECT_EQ(session->currentMsgToUser(), std::nullopt);
  EXPECT_EQ(session->currentThinking(), u"Looking."_s);
  ASSERT_TRUE(session->currentRedlineDocument());
  ASSERT_EQ(session->currentRedlineDocument()->edits.size(), 1);
  EXPECT_EQ(session->currentRedlineDocument()->edits[0].replacementText, u"Hello world"_s);
  EXPECT_EQ(expansions, (QList<bool>{false, true}));
  EXPECT_TRUE(log.systemLines().contains(chat_log::streamedEditsReceived(1)));
  EXPECT_TRUE(log.systemLines().contains(chat_log::editDbId(u"db-1"_s)));

  // The annotated document alone is the context; no voices, no session id yet.
  const QJsonObject body = lastRequestBody();
  EXPECT_EQ(body.value("userContext").toString(),
            u"<<id:1>> Hello wrold\n\n<<id:2>> Second line\n"_s);
  EXPECT_FALSE(body.contains("voiceVersionIds"));
  EXPECT_FALSE(body.contains("chatSessionId"));

  // The next request carries the session id and the voices.
  script({sse("message", {{"delta", "ok"}}), sse("done", {})});
  next.voiceIds = {u"v1"_s};
  send(u"   "_s);  // blanks are a prompt
  ASSERT_TRUE(settled());
  EXPECT_EQ(lastRequestBody().value("chatSessionId").toString(),
            u"123e4567-e89b-12d3-a456-426614174000"_s);
  EXPECT_EQ(lastRequestBody().value("voiceVersionIds").toArray().size(), 1);
  EXPECT_EQ(lastRequestBody().value("userPrompt").toString(), u"   "_s);
  EXPECT_FALSE(session->currentRedlineDocument()) << "a new prompt drops the open review";
}

TEST_F(ChatViewModelTest, EditsThatDoNotConvertAreCountedAndTheCounterGrows) {
  QJsonObject unknown{{"operation", "replace"}, {"id", "<<id:9>>"}, {"text", "x"}, {"reason", "r"}};
  script({editsEvent({replaceBlock(1, "A"), unknown}), editsEvent({unknown}),
          editsEvent({replaceBlock(2, "B")}), sse("done", {})});
  send(u"Go"_s);
  ASSERT_TRUE(settled());
  EXPECT_TRUE(log.contains(chat_log::someEditsNotConverted(2, 1)));
  EXPECT_TRUE(log.contains(chat_log::noEditsConverted()));
  ASSERT_TRUE(session->currentRedlineDocument());
  const auto& edits = session->currentRedlineDocument()->edits;
  ASSERT_EQ(edits.size(), 2);
  EXPECT_EQ(edits[0].orderIndex, 0);
  EXPECT_EQ(edits[1].orderIndex, 1);
}

TEST_F(ChatViewModelTest, ErrorsAndEmptyResponses) {
  // An error event fails the request, whatever comes after it: the error stays, and so does the
  // text before it. No message is kept, the session is idle, and the prompt is handed back.
  QSignalSpy failed(session.get(), &ChatViewModel::requestFailed);
  script({sse("message", {{"delta", "Half"}}), sse("error", {{"message", "Model busy"}}),
          sse("message", {{"delta", " more"}}), sse("done", {})});
  send(u"One"_s);
  ASSERT_TRUE(settled());
  EXPECT_EQ(session->currentError(), u"Model busy"_s);
  EXPECT_EQ(session->currentMsgToUser(), u"Half"_s);
  EXPECT_EQ(session->currentChatState(), ChatState::idle);
  EXPECT_TRUE(session->messages().isEmpty());
  ASSERT_EQ(failed.size(), 1);
  EXPECT_EQ(failed.takeFirst().at(0).toString(), u"One"_s);

  // Done with nothing at all, or with empty texts: a failure too.
  script({sse("done", {})});
  send(u"Two"_s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return failed.size() == 1; }, 10000));
  EXPECT_EQ(session->currentError(), u"No response received. Please try again."_s);
  EXPECT_EQ(session->currentChatState(), ChatState::idle);
  EXPECT_TRUE(session->messages().isEmpty());
  EXPECT_EQ(failed.takeFirst().at(0).toString(), u"Two"_s);
  script({sse("thinking", {{"delta", ""}}), sse("message", {{"delta", ""}}), sse("done", {})});
  send(u"Two again"_s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return failed.size() == 1; }, 10000));
  EXPECT_TRUE(session->messages().isEmpty());

  // A stream that ends without done: the request has failed, and the session is idle again.
  script({sse("message", {{"delta", "partial"}})});
  send(u"Three"_s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->currentError().has_value(); }, 10000));
  EXPECT_EQ(session->currentError(), u"No response received. Please try again."_s);
  EXPECT_EQ(session->currentChatState(), ChatState::idle);

  // A failed request: its text, and a retry sends it again. A refusal for the month's limit says
  // what to do instead of a retry.
  EXPECT_TRUE(session->currentErrorRetryable());
  standIn.scriptNext("POST", kStream, {.status = 429});
  session->retryLastMessage();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return session->currentError() == ResponseAssembler::kUsageLimitReached; }, 10000));
  EXPECT_TRUE(session->currentError()->startsWith(u"Monthly usage limit exceeded: "_s));
  EXPECT_FALSE(session->currentErrorRetryable());
  script({sse("message", {{"delta", "fine"}}), sse("done", {})});
  session->retryLastMessage();
  ASSERT_TRUE(settled());
  EXPECT_EQ(session->messages().last().userPrompt, u"Three"_s);
  EXPECT_EQ(session->currentError(), std::nullopt);
}

TEST_F(ChatViewModelTest, ANewRequestCancelsTheRunningOne) {
  // The old response arrives in one piece. Only a finished or failed response lets the user send
  // again; a retry does it at once, here as the old response's first words show, while the rest
  // of it still waits in its stream.
  script({sse("message", {{"delta", "old "}}) + editsEvent({replaceBlock(1, "old")}) +
          sse("done", {})});
  script({sse("message", {{"delta", "new"}}), sse("done", {})});
  QObject::connect(session.get(), &ChatViewModel::currentMsgToUserChanged, session.get(),
                   [this](const std::optional<QString>& message) {
                     if (message == u"old "_s) session->retryLastMessage();
                   });
  send(u"First"_s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !session->messages().isEmpty(); }, 10000));
  EXPECT_EQ(session->messages().size(), 1);
  EXPECT_EQ(session->messages().first().messageToUser, u"new"_s);
  EXPECT_FALSE(session->currentRedlineDocument()) << "the old response's edits are dropped";
}

TEST_F(ChatViewModelTest, ReviewDecisionsAreRecordedAndReported) {
  // Every report is refused, so that each one's end shows in the log.
  const ScriptedResponse refused{.status = 500, .body = "x", .contentType = "text/plain"};
  for (int i = 0; i < 4; ++i)
    standIn.scriptNext("PATCH", "/api/v1/edits/db-1/status", refused);
  for (int i = 0; i < 2; ++i)
    standIn.scriptNext("PATCH", "/api/v1/edits/db-2/status", refused);
  script({editsEvent(
              {replaceBlock(1, "A", "db-1"), replaceBlock(2, "B", "db-2"), replaceBlock(2, "C")}),
          sse("done", {})});
  send(u"Go"_s);
  ASSERT_TRUE(settled());
  const QList<TextEdit> edits = session->currentRedlineDocument()->edits;

  session->rejectEdit(edits[0].id);
  session->acceptEdit(edits[0].id);
  session->rejectEdit(edits[0].id);
  EXPECT_EQ(session->currentRedlineDocument()->edits[0].isAccepted, false);
  session->acceptEdit(edits[2].id);  // no server id: decided here only
  EXPECT_EQ(session->currentChatState(), ChatState::reviewing);
  session->acceptEdit(edits[1].id);
  EXPECT_EQ(session->currentChatState(), ChatState::reviewed);
  EXPECT_FALSE(session->messages().last().redlineDocument.edits[0].isAccepted)
      << "the kept message is as it was received";

  session->acceptAllEdits();
  for (const TextEdit& edit : session->currentRedlineDocument()->edits)
    EXPECT_EQ(edit.isAccepted, true);
  session->acceptEdit(QUuid::createUuid());  // unknown: ignored

  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return log.entries().count(chat_log::editStatusNotReported(u"Internal server error"_s)) ==
               6;
      },
      10000));
  QStringList reports;
  for (const auto& request : standIn.requests()) {
    if (request.method == "PATCH") {
      reports.append(QString::fromStdString(request.path) + u' ' +
                     QJsonDocument::fromJson(QByteArray::fromStdString(request.body))
                         .object()
                         .value("status")
                         .toString());
    }
  }
  reports.sort();
  EXPECT_EQ(
      reports,
      (QStringList{"/api/v1/edits/db-1/status accepted", "/api/v1/edits/db-1/status accepted",
                   "/api/v1/edits/db-1/status rejected", "/api/v1/edits/db-1/status rejected",
                   "/api/v1/edits/db-2/status accepted", "/api/v1/edits/db-2/status accepted"}));
}

// Accept, reject and accept-all take one path: after every step the edits' decisions, the
// review's state, whether Apply is possible and the text Apply would write agree, and the
// backend hears of each decision on an edit with a server id once.
TEST_F(ChatViewModelTest, DecisionsReadTheSameEverywhere) {
  // Refused reports, so that each one's end shows in the log.
  const ScriptedResponse refused{.status = 500, .body = "x", .contentType = "text/plain"};
  for (int i = 0; i < 3; ++i) {
    standIn.scriptNext("PATCH", "/api/v1/edits/db-1/status", refused);
    standIn.scriptNext("PATCH", "/api/v1/edits/db-2/status", refused);
  }
  script({editsEvent({replaceBlock(1, "Hi", "db-1"), replaceBlock(2, "Two", "db-2")}),
          sse("done", {})});
  send(u"Go"_s);
  ASSERT_TRUE(settled());
  const QList<TextEdit> edits = session->currentRedlineDocument()->edits;
  enum class Action { accept, reject, acceptAll };
  struct Step {
    Action action;
    int edit;
    const char* decisions;  // per edit: pending, accepted, rejected
    ChatState state;
    const char16_t* finalText;
    int reports;  // reports the backend has heard of so far
  };
  using enum Action;
  const Step steps[] = {
      {reject, 0, "RP", ChatState::reviewing, u"Hello wrold\n\nSecond line", 1},
      {accept, 1, "RA", ChatState::reviewed, u"Hello wrold\n\nTwo", 2},
      {accept, 0, "AA", ChatState::reviewed, u"Hi\n\nTwo", 3},
      {reject, 1, "AR", ChatState::reviewed, u"Hi\n\nSecond line", 4},
      {acceptAll, -1, "AA", ChatState::reviewed, u"Hi\n\nTwo", 6},
  };
  const auto patches = [&] {
    QStringList reports;
    for (const auto& request : standIn.requests()) {
      if (request.method != "PATCH") continue;
      reports.append(QString::fromStdString(request.path).section(u'/', 4, 4) + u' ' +
                     QJsonDocument::fromJson(QByteArray::fromStdString(request.body))
                         .object()
                         .value("status")
                         .toString());
    }
    return reports;
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.decisions);
    if (step.action == acceptAll) {
      session->acceptAllEdits();
    } else if (step.action == accept) {
      session->acceptEdit(edits[step.edit].id);
    } else {
      session->rejectEdit(edits[step.edit].id);
    }
    const RedlineDocument& redline = *session->currentRedlineDocument();
    QString decisions;
    for (const TextEdit& edit : redline.edits) {
      EXPECT_EQ(int(edit.pending()) + int(edit.accepted()) + int(edit.rejected()), 1);
      decisions += edit.pending() ? u'P' : edit.accepted() ? u'A' : u'R';
    }
    EXPECT_EQ(decisions, QString::fromLatin1(step.decisions));
    EXPECT_EQ(session->currentChatState(), step.state);
    EXPECT_EQ(session->hasAcceptedEdits(), decisions.contains(u'A'));
    EXPECT_EQ(session->canApply(), decisions.contains(u'A'));
    EXPECT_EQ(redline.finalAttributedText().text(), QString::fromUtf16(step.finalText));
    EXPECT_TRUE(QTest::qWaitFor([&] { return patches().size() >= step.reports; }, 10000));
    EXPECT_EQ(patches().size(), step.reports) << "one report per decision";
  }
  // Accept-all's two reports travel side by side and may arrive in either order.
  QStringList reports = patches();
  std::sort(reports.begin() + 4, reports.end());
  EXPECT_EQ(reports, (QStringList{"db-1 rejected", "db-2 accepted", "db-1 accepted",
                                  "db-2 rejected", "db-1 accepted", "db-2 accepted"}));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return log.entries().count(chat_log::editStatusNotReported(u"Internal server error"_s)) ==
               6;
      },
      10000));
}

// Every property the session publishes announces its changes, each after the new value can be
// read: through a whole road (a response, a decision, apply, refresh, undo) the value read at
// its last notification is its value at the end, and what changed was announced.
TEST_F(ChatViewModelTest, EveryPropertyNotifiesAfterItsValueIsStored) {
  test::PublishedProperties properties(*session);
  ASSERT_TRUE(properties.allNotify());
  // After each step: a property that changed was announced, and the value read at its last
  // announcement is its value now.
  const auto step = [&](const char* name) { EXPECT_TRUE(properties.settled()) << name; };

  script({sse("thinking", {{"delta", "Hm."}}), sse("message", {{"delta", "Fixed."}}),
          editsEvent({replaceBlock(1, "Hello world")}), sse("done", {})});
  send(u"Fix"_s);
  ASSERT_TRUE(settled());
  step("the response");
  session->setCurrentEditIndex(0);
  session->setTextEditorFocused(true);
  session->setCurrentAdditionalInfo(u"for a friend"_s);
  step("the view's settings");
  session->acceptAllEdits();
  step("accept all");
  test::await(session->applyChanges());
  step("apply");
  ASSERT_TRUE(QTest::qWaitFor([&] { return veltoActivations == 1; }, 10000));
  desktop.focus(field);
  test::await(session->refreshDocumentFromSource());
  step("refresh");
  session->undoLastApply();
  step("undo");
  EXPECT_TRUE(properties.readNewValuesOnNotify({}));
}

TEST_F(ChatViewModelTest, AFailedReportKeepsTheDecision) {
  script({editsEvent({replaceBlock(1, "A", "db-1")}), sse("done", {})});
  send(u"Go"_s);
  ASSERT_TRUE(settled());
  standIn.scriptNext("PATCH", "/api/v1/edits/db-1/status",
                     {.status = 500, .body = "x", .contentType = "text/plain"});
  session->acceptEdit(session->currentRedlineDocument()->edits[0].id);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return log.contains(chat_log::editStatusNotReported(u"Internal server error"_s)); },
      10000));
  EXPECT_EQ(session->currentRedlineDocument()->edits[0].isAccepted, true);
  EXPECT_EQ(session->currentChatState(), ChatState::reviewed);
}

TEST_F(ChatViewModelTest, TheLibrarySelectionComesBeforeTheNodeAndTheDocumentAfterBoth) {
  const QJsonObject guide =
      QJsonDocument::fromJson(
          R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Guide text"}]}]})")
          .object();
  const auto created = test::await(library->createDocument(guide, std::nullopt));
  ASSERT_TRUE(created);
  const LibraryContextNode node = LibraryContextNode::documentNode(*created);

  script({sse("message", {{"delta", "ok"}}), sse("done", {})});
  next.libraryContext = node;
  send(u"With the node"_s);
  ASSERT_TRUE(settled());
  EXPECT_EQ(lastRequestBody().value("userContext").toString(),
            u"Guide text\n\n<<id:1>> Hello wrold\n\n<<id:2>> Second line\n"_s);

  script({sse("message", {{"delta", "ok"}}), sse("done", {})});
  next.librarySelection.selections[created->id] = LibrarySelection::DocumentSelection::full();
  send(u"With the selection"_s);
  ASSERT_TRUE(settled());
  EXPECT_TRUE(lastRequestBody()
                  .value("userContext")
                  .toString()
                  .startsWith(u"<library_context>\n<document name=\""_s + created->name +
                              u"\">\nGuide text\n</document>\n</library_context>\n\n<<id:1>>"_s));
}

// Where the field shows on the accessibility bus, the write-back is read back there, and the
// caret goes back where it was, moved by the accepted edits in front of it.
TEST_F(ChatViewModelTest, ApplyPutsTheCaretBackMovedByTheEditsBeforeIt) {
  desktop.busEnabled = true;
  field->exposed = true;
  const qsizetype line = kDocument.indexOf(u"line"_s);
  struct Case {
    const char* where;
    qsizetype caret;
    qsizetype expected;  // in "Hi world\n\nSecond line"
  };
  const Case cases[] = {
      {"after the edit", line, line - 3},
      {"inside the replaced text", 2, 8},
      {"in front of the edit", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // The document is read again with the caret where the user left it; then the caret moves.
    field->text = AttributedText(kDocument);
    field->caret = c.caret;
    test::await(session->refreshDocumentFromSource());
    ASSERT_EQ(session->initialDocument()->text(), kDocument);
    field->caret = 3;
    script({editsEvent({replaceBlock(1, "Hi world")}), sse("done", {})});
    send(u"Shorter"_s);
    ASSERT_TRUE(settled());
    session->acceptEdit(session->currentRedlineDocument()->edits[0].id);
    test::await(session->applyChanges());
    EXPECT_EQ(field->text.text(), u"Hi world\n\nSecond line"_s);
    EXPECT_EQ(field->caret, c.expected);
    EXPECT_EQ(field->selection, std::nullopt);
    EXPECT_EQ(session->documentVersions().last().writeBack, WriteBackStatus::written);
  }
}

TEST_F(ChatViewModelTest, ApplyRejectsWhatIsUndecidedAndWritesTheResultBack) {
  script({editsEvent({replaceBlock(1, "Hello world"), replaceBlock(2, "Second LINE")}),
          sse("done", {})});
  send(u"Fix"_s);
  ASSERT_TRUE(settled());
  const QList<TextEdit> edits = session->currentRedlineDocument()->edits;
  session->acceptEdit(edits[0].id);
  SimTextField& velto = desktop.open(u"velto"_s);  // the prompt window is in front
  velto.ownWindow = true;

  test::await(session->applyChanges());
  ASSERT_EQ(session->documentVersions().size(), 1);
  const DocumentVersion& version = session->documentVersions().first();
  EXPECT_EQ(version.document.text(), u"Hello world\n\nSecond line"_s);
  EXPECT_EQ(version.sourceMessageId, session->messages().last().id);
  EXPECT_EQ(version.appliedRedlineDocument->edits[1].isAccepted, false);
  EXPECT_EQ(version.writeBack, WriteBackStatus::written);
  EXPECT_EQ(session->currentVersionIndex(), 0);
  EXPECT_EQ(session->currentChatState(), ChatState::idle);
  EXPECT_FALSE(session->currentRedlineDocument());

  EXPECT_EQ(field->text.text(), u"Hello world\n\nSecond line"_s) << "pasted over the whole field";
  EXPECT_TRUE(velto.received.isEmpty());
  EXPECT_EQ(clipboard.readText(), u"Hello world\n\nSecond line"_s)
      << "the clipboard keeps the document";
  EXPECT_EQ(clipboard.formats(), (QStringList{"text/plain", "text/rtf", "text/html"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return veltoActivations == 1; }, 10000));
  EXPECT_TRUE(session->canUndo());
}

// Control characters from the backend never reach the user's field or the screen: tab and line
// breaks stay, NUL and the other C0 controls go, raw or escaped, and the log counts them.
TEST_F(ChatViewModelTest, ControlCharactersFromTheBackendNeverReachTheField) {
  const std::string rawNul =
      std::string("event: message\ndata: {\"delta\":\"Fi") + '\0' + "xed\"}\n\n";
  script({sse("thinking", {{"delta", u"th\u0001ink\u001f"_s}}), rawNul,
          editsEvent({{{"operation", "replace"},
                       {"id", "<<id:1>>"},
                       {"text", u"He\u0000llo\u0007 \u001bworld\tend"_s},
                       {"reason", u"Bet\u0008ter."_s}},
                      replaceBlock(2, "Second\u000b\u000c line")}),
          sse("done", {})});
  send(u"Fix"_s);
  ASSERT_TRUE(settled());
  const ChatMessage& message = session->messages().first();
  EXPECT_EQ(message.thinkingContent, u"think"_s);
  EXPECT_EQ(message.messageToUser, u"Fixed"_s);
  const QList<TextEdit> edits = session->currentRedlineDocument()->edits;
  ASSERT_EQ(edits.size(), 2);
  EXPECT_EQ(edits[0].replacementText, u"Hello world\tend"_s);
  EXPECT_EQ(edits[0].reasoning, u"Better."_s);
  session->acceptEdit(edits[0].id);
  session->acceptEdit(edits[1].id);
  desktop.open(u"velto"_s).ownWindow = true;  // the prompt window is in front

  test::await(session->applyChanges());
  EXPECT_EQ(field->text.text(), u"Hello world\tend\n\nSecond line"_s);
  EXPECT_TRUE(log.contains(service_log::controlCharactersDropped(9)));
}

TEST_F(ChatViewModelTest, UndoNeverPairsOneMessagesEditsWithAnotherText) {
  const auto respondAndApply = [&](const char* block1, const char* block2) {
    script({editsEvent({replaceBlock(1, block1), replaceBlock(2, block2)}), sse("done", {})});
    send(u"Edit"_s);
    ASSERT_TRUE(settled());
    session->acceptAllEdits();
    test::await(session->applyChanges());
  };
  // Every edit of a reopened redline fits that redline's own text.
  const auto expectConsistent = [&](const char* when) {
    ASSERT_TRUE(session->currentRedlineDocument()) << when;
    const RedlineDocument& redline = *session->currentRedlineDocument();
    for (const TextEdit& edit : redline.edits) {
      EXPECT_EQ(redline.originalText.mid(edit.range.location, edit.range.length),
                edit.originalText.value_or(QString()))
          << when;
    }
    EXPECT_EQ(session->currentChatState(), ChatState::reviewing) << when;
  };

  respondAndApply("First one", "First two");                    // m0 → version 0
  respondAndApply("Second one, longer", "Second two, longer");  // m1 → version 1
  session->undoLastApply();
  expectConsistent("undo to version 0");
  // Version 0's own redline, made on the captured document, with the decisions it was applied with.
  EXPECT_EQ(session->currentRedlineDocument()->originalText, kDocument);
  EXPECT_EQ(session->currentRedlineDocument()->edits[0].isAccepted, true);
  test::await(session->applyChanges());  // version 2
  session->undoLastApply();
  expectConsistent("undo to version 1");
  test::await(session->applyChanges());  // version 3
  EXPECT_EQ(session->documentVersions().size(), 4);
  session->undoLastApply();
  expectConsistent("undo to version 2");
  EXPECT_EQ(field->text.text(), session->documentVersions().last().document.text());
  EXPECT_FALSE(session->canUndo()) << "until the reopened review is decided or applied";
}

TEST_F(ChatViewModelTest, WriteBackGoesOnlyIntoTheCapturedWindow) {
  script({editsEvent({replaceBlock(1, "Changed")}), sse("done", {})});
  send(u"Fix"_s);
  ASSERT_TRUE(settled());
  session->acceptAllEdits();
  SimTextField& other = desktop.open(u"Notes"_s, AttributedText(u"someone else's text"_s));
  desktop.focusStaysWith = &other;

  test::await(session->applyChanges());
  EXPECT_EQ(other.text.text(), u"someone else's text"_s);
  EXPECT_TRUE(other.received.isEmpty());
  EXPECT_EQ(field->text.text(), kDocument);
  EXPECT_EQ(clipboard.readText(), u"Changed\n\nSecond line"_s) << "left for pasting by hand";
  EXPECT_EQ(veltoActivations, 0);
  EXPECT_EQ(session->documentVersions().last().writeBack, WriteBackStatus::failed);
}

TEST_F(ChatViewModelTest, ASessionDroppedDuringItsWriteBackFinishesIt) {
  script({editsEvent({replaceBlock(1, "Changed")}), sse("done", {})});
  send(u"Fix"_s);
  ASSERT_TRUE(settled());
  session->acceptAllEdits();
  SimTextField& other = desktop.open(u"Notes"_s, AttributedText(u"someone else's text"_s));
  desktop.setActivationDelay(std::chrono::milliseconds(50));  // the write-back waits for it

  auto applying = session->applyChanges();
  const std::weak_ptr<ChatViewModel> held = session;
  session.reset();  // the prompt window closes meanwhile
  test::await(std::move(applying));
  test::runQueued();
  EXPECT_TRUE(held.expired()) << "the session goes once its write-back has ended";
  EXPECT_EQ(field->text.text(), u"Changed\n\nSecond line"_s);
  EXPECT_TRUE(other.received.isEmpty());
}

TEST_F(ChatViewModelTest, RefreshReadsTheSourceAgainOnlyWhereItCanReturn) {
  field->text = AttributedText(u"New  text\nhere"_s);
  test::await(session->refreshDocumentFromSource());
  EXPECT_EQ(session->initialDocument()->text(), u"New  text\nhere"_s);
  ASSERT_TRUE(session->lastRefreshInfo());
  EXPECT_EQ(session->lastRefreshInfo()->wordCount, 3) << "split at any white space";
  scheduler.advance(std::chrono::milliseconds(DocumentRefresh::kBadgeMs - 1));
  EXPECT_TRUE(session->lastRefreshInfo()) << "the badge shows for its whole while";
  scheduler.advance(std::chrono::milliseconds(1));
  EXPECT_FALSE(session->lastRefreshInfo());

  field->windowOpen = false;
  SimTextField& prompt = desktop.open(u"velto"_s, AttributedText(u"my prompt"_s));
  test::await(session->refreshDocumentFromSource());
  EXPECT_TRUE(prompt.received.isEmpty());
  EXPECT_EQ(session->initialDocument()->text(), u"New  text\nhere"_s);
}

// A refusal of the document (too long) goes as soon as another document is held: here the one an
// undo reopens, whose review is not to bring the refusal back once applied again.
TEST_F(ChatViewModelTest, ARefusalOfTheDocumentGoesWithTheDocument) {
  session->setInitialDocument(AttributedText(QString(40000, u'x')));
  QJsonObject longer = replaceBlock(1, "");
  longer.insert("text", QString(60000, u'y'));
  script({editsEvent({longer}), sse("done", {})});
  send(u"Longer"_s);
  ASSERT_TRUE(settled());
  ASSERT_EQ(session->currentChatState(), ChatState::reviewing);
  session->acceptAllEdits();
  test::await(session->applyChanges());
  ASSERT_EQ(session->currentDocument().text().size(), 60000);

  send(u"Shorter"_s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return session->currentError().has_value(); }, 10000));
  ASSERT_EQ(session->currentRefusal(), ChatViewModel::Refusal::documentTooLong);
  ASSERT_FALSE(session->currentErrorRetryable());
  session->undoLastApply();
  EXPECT_EQ(session->currentDocument().text().size(), 40000);
  EXPECT_EQ(session->currentError(), std::nullopt);
  EXPECT_EQ(session->currentRefusal(), ChatViewModel::Refusal::none);
}

// A field that could not be read (a dialog's list had the focus) is no document to write over:
// whatever the session reviews meanwhile, nothing is applied into that window.
TEST_F(ChatViewModelTest, NothingIsAppliedWhileTheFieldCouldNotBeRead) {
  script({editsEvent({replaceBlock(1, "Hello world")}), sse("done", {})});
  send(u"Fix"_s);
  ASSERT_TRUE(settled());
  ASSERT_EQ(session->currentChatState(), ChatState::reviewing);
  session->acceptAllEdits();
  ASSERT_TRUE(session->canApply());

  session->setInitialDocument(std::nullopt);
  const Result<AccessibilityManager::Capture> failed =
      fail(CaptureError{CaptureError::Kind::noTextField});
  EXPECT_FALSE(session->landCapture(failed, ChatViewModel::Landing::show));
  ASSERT_TRUE(session->captureFailure());
  EXPECT_FALSE(session->canApply());
  test::await(session->applyChanges());
  EXPECT_TRUE(session->documentVersions().isEmpty());
  EXPECT_TRUE(field->received.isEmpty()) << "no key went to the window";
}

TEST_F(ChatViewModelTest, AFailedCaptureIsToldUntilADocumentLands) {
  session->setInitialDocument(std::nullopt);
  QSignalSpy told(session.get(), &ChatViewModel::captureFailureChanged);
  const Result<AccessibilityManager::Capture> timedOut =
      fail(CaptureError{CaptureError::Kind::timedOut});
  session->landCapture(timedOut, ChatViewModel::Landing::show);
  EXPECT_EQ(session->captureFailure(), CaptureError{CaptureError::Kind::timedOut}.description());
  const Result<AccessibilityManager::Capture> nothing = AccessibilityManager::Capture{};
  session->landCapture(nothing, ChatViewModel::Landing::refresh);
  EXPECT_EQ(session->captureFailure(), CaptureError{CaptureError::Kind::noTextField}.description())
      << "a capture that read nothing";
  test::await(session->refreshDocumentFromSource());
  EXPECT_EQ(session->initialDocument()->text(), kDocument);
  EXPECT_FALSE(session->captureFailure());
  EXPECT_EQ(told.count(), 3);

  // Once a document is held, a refresh that fails keeps it and tells nothing new.
  field->windowOpen = false;
  test::await(session->refreshDocumentFromSource());
  EXPECT_FALSE(session->captureFailure());
  EXPECT_EQ(session->initialDocument()->text(), kDocument);
}

// The response's message records what went with its prompt as it was sent, the screenshot
// included, whatever the input row holds by the time the answer comes.
TEST_F(ChatViewModelTest, AMessageRecordsWhatWentWithItsPrompt) {
  const QUrl shot = QUrl::fromLocalFile(u"/tmp/velto-no-such-shot.png"_s);
  next.voiceIds = {u"v1"_s, u"v2"_s};
  next.screenshot = shot;
  next.librarySelection.selections[u"doc"_s] = LibrarySelection::DocumentSelection::full();
  script({sse("message", {{"delta", "ok"}}), sse("done", {})});
  send(u"With all of it"_s);
  ASSERT_TRUE(settled());
  ASSERT_EQ(session->messages().size(), 1);
  const ChatMessage& message = session->messages().first();
  EXPECT_EQ(message.userPrompt, u"With all of it"_s);
  EXPECT_EQ(message.voiceIds, next.voiceIds);
  EXPECT_EQ(message.screenshotURL, shot);
  EXPECT_EQ(message.librarySelection, next.librarySelection);
  EXPECT_EQ(session->lastPrompt(), next) << "a retry sends the same";
}

TEST_F(ChatViewModelTest, AnEmptyPromptIsRefused) {
  QSignalSpy states(session.get(), &ChatViewModel::currentChatStateChanged);
  const auto requestsBefore = standIn.requests().size();
  send(QString());
  EXPECT_EQ(session->currentChatState(), ChatState::idle);
  session->retryLastMessage();
  EXPECT_EQ(session->currentChatState(), ChatState::idle);
  EXPECT_EQ(states.count(), 0) << "neither composes nor thinks";
  EXPECT_EQ(standIn.requests().size(), requestsBefore) << "nothing is sent";
}

}  // namespace
}  // namespace velto
