#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "AccountFixture.h"
#include "FakeScheduler.h"
#include "TranscriptTestSupport.h"
#include "capture/AccessibilityManager.h"
#include "capture/StoredFocusManager.h"
#include "capture/TargetWindow.h"
#include "chat/ChatViewModel.h"
#include "data/LibraryManager.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/SimDesktop.h"

namespace velto::test {

// A chat session as the prompt window has it: over the stand-in backend and a simulated desktop
// whose "Mousepad" window holds the captured document. The views under test get the fake clock.
class SessionFixture : public AccountFixture {
 protected:
  void SetUp() override {
    storeSession(standin::StandIn::kTestUserId);
    launchAccount();
    library = std::make_unique<LibraryManager>(*backend, *account);
    waitUntilRestored();
    field = &desktop.open(QStringLiteral("Mousepad"), AttributedText(kDocument), 3);
    storedFocus.storeFocusedElement();
    session = ChatViewModel::create(*backend, *library, ChatDesktop{target, [] {}});
    session->setInitialDocument(AttributedText(kDocument));
    session->setDocumentSource(QStringLiteral("Mousepad"), QDateTime::currentDateTime());
  }

  void TearDown() override { runQueued(); }

  static std::string sse(const char* name, const QJsonObject& data) {
    return std::string("event: ") + name +
           "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString() + "\n\n";
  }
  static std::string thinking(const char* delta) { return sse("thinking", {{"delta", delta}}); }
  static std::string message(const char* delta) { return sse("message", {{"delta", delta}}); }
  static std::string done() { return sse("done", {}); }
  // Replaces the numbered block with the text.
  static std::string replaceBlock(int block, const char* text) {
    QJsonObject edit{{"operation", "replace"},
                     {"id", QStringLiteral("<<id:%1>>").arg(block)},
                     {"text", text},
                     {"reason", "Better."}};
    QJsonArray edits;
    edits.append(edit);
    return sse("edits", {{"edits", edits}});
  }

  void script(std::vector<std::string> chunks) {
    standIn.scriptNext("POST", "/api/v1/stream",
                       {.contentType = "text/event-stream", .chunks = std::move(chunks)});
  }

  void send(const QString& prompt) { session->sendMessage(Prompt{.text = prompt}); }

  // Waits until the request that was sent has ended one way or the other.
  bool settled() {
    return QTest::qWaitFor([&] { return session->currentChatState() != ChatState::thinking; },
                           10000);
  }

  // Sends the prompt with its scripted answer and waits for the answer.
  void respond(const QString& prompt, std::vector<std::string> chunks) {
    script(std::move(chunks));
    send(prompt);
    ASSERT_TRUE(settled()) << prompt.toStdString();
  }

  const QString kDocument = QStringLiteral("Hello wrold\n\nSecond line");
  EnglishLocale english;
  MemoryClipboard clipboard;
  SimDesktop desktop{clipboard};
  StoredFocusManager storedFocus{desktop, desktop, {}};
  AccessibilityManager capture{clipboard, desktop, desktop, {}};
  TargetWindow target{{clipboard, desktop, desktop, storedFocus, capture}};
  SimTextField* field = nullptr;
  std::unique_ptr<LibraryManager> library;
  std::shared_ptr<ChatViewModel> session;
  FakeScheduler clock;
};

}  // namespace velto::test
