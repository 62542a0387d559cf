#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

#include "AccountFixture.h"
#include "FakeScheduler.h"
#include "capture/AccessibilityManager.h"
#include "capture/StoredFocusManager.h"
#include "capture/TargetWindow.h"
#include "chat/ChatViewModel.h"
#include "core/NotificationCenter.h"
#include "data/LibraryManager.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/RecordingWindowPlacement.h"
#include "platform/sim/SimDesktop.h"
#include "prompt/review/EditReviewViewModel.h"
#include "prompt/review/EditReviewWindowController.h"
#include "prompt/window/PromptFlow.h"

namespace velto::test {

// A chat session as the prompt window makes it, over the simulated desktop and the stand-in
// backend, that a scripted response takes into review; the views' clock is a fake one.
class ReviewFixture : public AccountFixture {
 protected:
  void SetUp() override {
    storeSession(standin::StandIn::kTestUserId);
    launchAccount();
    library = std::make_unique<LibraryManager>(*backend, *account);
    waitUntilRestored();
    desktop.open(QStringLiteral("Mousepad"), AttributedText(kDocument), 0);
    storedFocus.storeFocusedElement();
    session = ChatViewModel::create(*backend, *library, ChatDesktop{target, [] {}});
    capture(kDocument);
  }

  void TearDown() override {
    flow.reset();
    // A write-back in flight finishes before the desktop it drives goes.
    if (!session->documentVersions().isEmpty()) {
      ASSERT_TRUE(QTest::qWaitFor(
          [&] { return session->documentVersions().last().writeBack != WriteBackStatus::pending; },
          10000));
    }
  }

  // The captured document, as the prompt window hands it to its session: the initial document
  // and a redline of it without edits.
  void capture(const QString& text) {
    session->setInitialDocument(AttributedText(text));
    session->setCurrentRedlineDocument(RedlineDocument(AttributedText(text)));
  }

  static QJsonObject replaceBlock(int block, const QString& text,
                                  const QString& reason = QStringLiteral("Better.")) {
    return {{"operation", "replace"},
            {"id", QStringLiteral("<<id:%1>>").arg(block)},
            {"text", text},
            {"reason", reason}};
  }

  // A response to the captured document with these edits (no server ids), and its review.
  void review(const QList<QJsonObject>& edits) {
    QJsonArray array;
    for (const QJsonObject& edit : edits)
      array.append(edit);
    const auto event = [](const char* name, const QJsonObject& data) {
      return std::string("event: ") + name +
             "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString() + "\n\n";
    };
    standIn.scriptNext("POST", "/api/v1/stream",
                       {.contentType = "text/event-stream",
                        .chunks = {event("edits", {{"edits", array}}), event("done", {})}});
    session->sendMessage(Prompt{.text = QStringLiteral("Fix it")});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return session->currentChatState() == ChatState::reviewing; }, 10000))
        << log.lines().join(u'\n').toStdString();
    ASSERT_EQ(session->currentRedlineDocument()->edits.size(), edits.size());
  }

  // Three edits of the three lines of the default document (call it in ASSERT_NO_FATAL_FAILURE).
  void reviewThree() {
    review({replaceBlock(1, QStringLiteral("One the"), QStringLiteral("Spelling.")),
            replaceBlock(2, QStringLiteral("Two world"), QStringLiteral("Typo.")),
            replaceBlock(3, QStringLiteral("Three ends"), QStringLiteral("Grammar."))});
  }

  // The prompt window's flow over the session, without a window, beside the panel given (the
  // fixture's own by default): it moves and decides what the review asks. A view model's
  // requests reach it through follow().
  PromptFlow& makeFlow(EditReviewWindowController* panel = nullptr) {
    if (!panel) {
      ownPanel = std::make_unique<EditReviewWindowController>(scheduler, desktop, placement);
      panel = ownPanel.get();
    }
    flow = std::make_unique<PromptFlow>(
        PromptFlow::Parts{session, nullptr, nullptr, *panel, desktop, scheduler});
    return *flow;
  }
  void follow(EditReviewViewModel& model) {
    QObject::connect(&model, &EditReviewViewModel::requested, flow.get(), &PromptFlow::act);
  }

  // The decisions of the session's edits, in order.
  QList<std::optional<bool>> decisions() const {
    QList<std::optional<bool>> result;
    for (const TextEdit& edit : session->currentRedlineDocument()->edits) {
      result.append(edit.isAccepted);
    }
    return result;
  }

  // Sets the decisions of the session's edits at once, as a review would have.
  void decide(const QList<std::optional<bool>>& decisions) {
    RedlineDocument document = *session->currentRedlineDocument();
    for (qsizetype i = 0; i < decisions.size(); ++i)
      document.edits[i].isAccepted = decisions[i];
    session->setCurrentRedlineDocument(document);
  }

  const QString kDocument = QStringLiteral("One teh\nTwo wrold\nThree end");
  MemoryClipboard clipboard;
  SimDesktop desktop{clipboard};
  StoredFocusManager storedFocus{desktop, desktop, {}};
  AccessibilityManager accessibility{clipboard, desktop, desktop, {}};
  TargetWindow target{{clipboard, desktop, desktop, storedFocus, accessibility}};
  std::unique_ptr<LibraryManager> library;
  std::shared_ptr<ChatViewModel> session;
  NotificationCenter notifications;
  FakeScheduler scheduler;
  RecordingWindowPlacement placement;
  std::unique_ptr<EditReviewWindowController> ownPanel;
  std::unique_ptr<PromptFlow> flow;
};

}  // namespace velto::test
