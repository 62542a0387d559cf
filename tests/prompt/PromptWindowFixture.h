#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <memory>

#include "AccountFixture.h"
#include "FakeScheduler.h"
#include "capture/AccessibilityManager.h"
#include "capture/ScreenshotManager.h"
#include "capture/StoredFocusManager.h"
#include "capture/TargetWindow.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "data/LibraryManager.h"
#include "data/VoiceManager.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/RecordingWindowPlacement.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimScreenCapture.h"
#include "prompt/review/EditReviewWindowController.h"
#include "prompt/window/FloatingWindowController.h"

namespace velto::test {

// The prompt window as the composition root makes it, over the simulated desktop (a "Mousepad"
// window with a field), the stand-in backend and the fake clock of the views. Its screen gives a
// picture only to a hot key that asks for one; the screenshots' saves run on a pool of their own,
// which a test can hold.
class PromptWindowFixture : public AccountFixture {
 protected:
  void SetUp() override {
    storeSession(standin::StandIn::kTestUserId);
    launchAccount();
    library = std::make_unique<LibraryManager>(*backend, *account);
    voices = std::make_unique<VoiceManager>(*backend, *account, notifications);
    waitUntilRestored();
    review = std::make_unique<EditReviewWindowController>(clock, desktop, windows);
    controller = std::make_unique<FloatingWindowController>(
        PromptWindowServices{notifications, clock, desktop, windows, storedFocus, screenshots,
                             target, *backend, *library, *voices, *review});
  }

  void TearDown() override {
    releaseSaves();
    saving.waitForDone();
    standIn.releaseHeld();
    if (const auto session = controller->chatViewModel()) {
      EXPECT_TRUE(QTest::qWaitFor(
          [&] { return session->currentChatState() != ChatState::thinking; }, 10000));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->isShowing(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !voices->isLoading(); },
                                10000));  // the view's load of the voices
    controller.reset();
    review.reset();
    runQueued();
  }

  // The hot key's notification, and the show it starts up to its end; with a screenshot, or the
  // screen gives no picture.
  void hotKey(bool withScreenshot = false) {
    screen.readable = withScreenshot;
    notifications.post(notification::kShowFloatingWindow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isShowing(); }, 10000));
    clock.runPending();
  }
  // The screenshots' saves wait until released.
  void holdSaves() {
    saving.setMaxThreadCount(1);
    saving.start([this] { savesHeld.acquire(); });
    held = true;
  }
  void releaseSaves() {
    if (std::exchange(held, false)) savesHeld.release();
  }

  static std::string sse(const char* name, const QJsonObject& data) {
    return std::string("event: ") + name +
           "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString() + "\n\n";
  }
  // A response that replaces the numbered block.
  static std::vector<std::string> replacing(int block, const char* text) {
    QJsonObject edit;
    edit.insert("operation", "replace");
    edit.insert("id", QStringLiteral("<<id:%1>>").arg(block));
    edit.insert("text", text);
    edit.insert("reason", "Better.");
    QJsonArray edits;
    edits.append(edit);
    QJsonObject body;
    body.insert("edits", edits);
    return {sse("edits", body), sse("done", {})};
  }
  void script(std::vector<std::string> chunks, std::optional<size_t> holdBefore = std::nullopt) {
    standIn.scriptNext("POST", "/api/v1/stream",
                       {.contentType = "text/event-stream",
                        .chunks = std::move(chunks),
                        .holdBeforeChunk = holdBefore});
  }

  MemoryClipboard clipboard;
  SimDesktop desktop{clipboard};
  StoredFocusManager storedFocus{desktop, desktop, {}};
  AccessibilityManager accessibility{clipboard, desktop, desktop, {}};
  TargetWindow target{{clipboard, desktop, desktop, storedFocus, accessibility}};
  SimScreenCapture screen;
  QTemporaryDir screenshotHome;
  QString screenshotFolder = screenshotHome.filePath(QStringLiteral("screenshots"));
  QThreadPool saving;
  QSemaphore savesHeld;
  bool held = false;
  ScreenshotManager screenshots{screen,
                                desktop,
                                screenshotFolder,
                                [] { return QDateTime(QDate(2026, 1, 2), QTime(9, 5)); },
                                QLocale(QLocale::English),
                                &saving};
  NotificationCenter notifications;
  FakeScheduler clock;
  RecordingWindowPlacement windows;
  std::unique_ptr<LibraryManager> library;
  std::unique_ptr<VoiceManager> voices;
  std::unique_ptr<EditReviewWindowController> review;
  std::unique_ptr<FloatingWindowController> controller;
};

}  // namespace velto::test
