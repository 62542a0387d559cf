#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "PromptWindowFixture.h"
#include "TestSupport.h"
#include "capture/CaptureError.h"
#include "prompt/input/AdditionalInfoRow.h"
#include "prompt/input/ChipFace.h"
#include "prompt/input/InputViewModel.h"
#include "prompt/review/EditReviewWindow.h"
#include "prompt/window/InputView.h"
#include "prompt/window/LogLines.h"
#include "ui/FloatingWindow.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using Capture = AccessibilityManager::Capture;

class FloatingWindowControllerTest : public test::PromptWindowFixture {
 protected:
  QString lastStreamBody() const {
    std::string body;
    for (const auto& request : standIn.requests()) {
      // A later match overwrites an earlier one, so the newest stream request wins.
      if (request.method == "POST" && request.path == "/api/v1/stream") body = request.body;
    }
    return QString::fromStdString(body);
  }
};

TEST(FloatingWindowPosition, LowerRightOfTheAvailableAreaKeptInsideIt) {
  struct Row {
    QRect available;
    QSize window;
    QPointF expected;
  };
  // In the first three rows the left edge sits 20 from the available area's right edge (1440 − 600
  // − 20 = 820; 1440 + 1920 − 600 − 20 = 2740), and moving the area's top down by 25 moves y by 25
  // (107.5 to 132.5).
  const Row rows[] = {
      {{0, 0, 1440, 875}, {600, 680}, {820, 107.5}},
      {{0, 25, 1440, 875}, {600, 680}, {820, 132.5}},
      {{1440, 0, 1920, 1080}, {600, 680}, {2740, 292}},
      // Too low a screen: the top stays on it; too narrow: the left edge does.
      {{0, 0, 1024, 700}, {600, 680}, {404, 0}},
      {{0, 0, 500, 600}, {600, 680}, {0, 0}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FloatingWindowController::position(row.available, row.window), row.expected)
        << row.available.width() << "x" << row.available.height();
  }
}

TEST(CapturedDocument, AFailedReadIsNoDocumentAnEmptyFieldAnEmptyOne) {
  struct Row {
    const char* name;
    Result<Capture> captured;
    std::optional<QString> expected;
  };
  // A document exists whenever text was read, even if empty; a caret with no text gives an empty
  // document; nothing read and a failed capture both give none.
  const Row rows[] = {
      {"text and caret", Capture{AttributedText(u"abc"_s), 1}, u"abc"_s},
      {"empty copy, no caret", Capture{AttributedText(), std::nullopt}, QString()},
      {"caret in no text", Capture{std::nullopt, 0}, QString()},
      {"nothing read", Capture{std::nullopt, std::nullopt}, std::nullopt},
      {"capture failed", fail(CaptureError{CaptureError::Kind::windowChanged}), std::nullopt},
  };
  for (const Row& row : rows) {
    const auto document = ChatViewModel::capturedDocument(row.captured);
    // Comparing the text through an optional keeps "no document" (nullopt) apart from "an empty
    // document" (an empty QString).
    EXPECT_EQ(document ? std::optional(document->text()) : std::nullopt, row.expected) << row.name;
  }
}

TEST_F(FloatingWindowControllerTest, TheWindowShowsBeforeTheCaptureEndsTheFieldKeepingTheFocus) {
  SimTextField& field = desktop.open(u"Mousepad"_s, AttributedText(u"abc"_s), 1);
  bool shownWithoutDocument = false;
  bool fieldFocusedWhenShown = false;
  // The slot records the state at the instant of showing; the assertions after the hot key check
  // the state once the capture has finished.
  QObject::connect(controller.get(), &FloatingWindowController::windowShown, [&] {
    shownWithoutDocument = controller->window()->isVisible() &&
                           !controller->chatViewModel()->initialDocument() &&
                           controller->inputView()->model().isCapturing();
    // The field must still hold the focus when the window shows, so the capture reads the field
    // and not the prompt window.
    fieldFocusedWhenShown = desktop.focused() == &field;
  });
  ASSERT_NO_FATAL_FAILURE(hotKey());
  EXPECT_TRUE(shownWithoutDocument) << "the window comes up while the capture runs";
  EXPECT_TRUE(fieldFocusedWhenShown);
  const auto session = controller->chatViewModel();
  ASSERT_TRUE(session->initialDocument());
  EXPECT_EQ(session->initialDocument()->text(), u"abc"_s);
  EXPECT_EQ(session->currentRedlineDocument()->originalText, u"abc"_s);
  EXPECT_EQ(session->documentSourceApp(), u"Mousepad"_s);
  EXPECT_EQ(field.text.text(), u"abc"_s) << "the field is left as it was";
  EXPECT_FALSE(controller->inputView()->model().isCapturing());
  // The window is activated only once the capture is over, which keeps the field focused while it
  // is read.
  EXPECT_TRUE(desktop.activations.contains(controller->window()->winId()))
      << "the window is activated after the capture";
}

TEST_F(FloatingWindowControllerTest, WithoutAStoredFieldTheWindowOpensWithNoDocumentAndNoCapture) {
  SimTextField& field = desktop.open(u"Mousepad"_s, AttributedText(u"abc"_s), 1);
  // With no focused field nothing is stored, so the hot key must open an empty window and send no
  // keys to the field.
  desktop.focus(nullptr);
  ASSERT_NO_FATAL_FAILURE(hotKey());
  const auto session = controller->chatViewModel();
  ASSERT_TRUE(session);
  EXPECT_FALSE(session->initialDocument());
  EXPECT_FALSE(session->currentRedlineDocument());
  EXPECT_TRUE(field.received.isEmpty()) << "no key goes anywhere";
  EXPECT_TRUE(controller->window()->isVisible());
  EXPECT_TRUE(controller->inputView()->model().showsEmptyDocumentNote());
  // An empty document shows its note, with the spacer height reserved for that note above it.
  EXPECT_EQ(controller->inputView()->model().topSpacerHeight(),
            InputViewModel::kSpacerAboveEmptyNote);
}

TEST_F(FloatingWindowControllerTest, OverItsOwnWindowTheOpenPromptComesForwardWithItsSession) {
  SimTextField& field = desktop.open(u"Mousepad"_s, AttributedText(u"abc"_s), 1);
  ASSERT_NO_FATAL_FAILURE(hotKey());
  const auto session = controller->chatViewModel();
  const QPointer<ui::FloatingWindow> window = controller->window();
  field.received.clear();

  // A focused field in the application's own window stands for a hot key pressed over the prompt
  // itself.
  SimTextField& own = desktop.open(u"velto"_s);
  own.ownWindow = true;
  ASSERT_NO_FATAL_FAILURE(hotKey());
  EXPECT_EQ(controller->chatViewModel(), session);
  EXPECT_EQ(controller->window(), window.data());
  EXPECT_TRUE(field.received.isEmpty());
  EXPECT_TRUE(own.received.isEmpty());
  // The stored element must still belong to the first field, not to the application's own window.
  ASSERT_TRUE(storedFocus.getStoredElement()) << "the field stays the one to write back into";
  EXPECT_EQ(storedFocus.getStoredElement()->window, field.window);
}

TEST_F(FloatingWindowControllerTest, EachHotKeyMakesANewWindowAndSessionThatThePanelFollows) {
  desktop.open(u"Mousepad"_s, AttributedText(u"teh cat"_s), 0);
  ASSERT_NO_FATAL_FAILURE(hotKey());
  // A weak pointer and a QPointer observe the first session and window without keeping them alive.
  const std::weak_ptr<ChatViewModel> first = controller->chatViewModel();
  const QPointer<ui::FloatingWindow> firstWindow = controller->window();
  ASSERT_NO_FATAL_FAILURE(hotKey());
  EXPECT_NE(controller->chatViewModel(), first.lock());
  // Deletion of the replaced window may be deferred to the event loop, so the test waits for it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return firstWindow.isNull(); }, 1000));
  EXPECT_TRUE(firstWindow.isNull()) << "the replaced window is deleted";
  EXPECT_TRUE(first.expired()) << "nothing holds the replaced session";

  // The panel comes up for the new session's review.
  script(replacing(1, "The cat"));
  controller->inputView()->model().setPrompt(u"Fix it"_s);
  controller->inputView()->model().submitPrompt();
  // The submitted prompt is handed on only on the clock's next turn.
  clock.runPending();
  const auto session = controller->chatViewModel();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return session->currentChatState() == ChatState::reviewing; }, 10000));
  // Another turn lets the review panel pick up the new session's redline.
  clock.runPending();
  ASSERT_TRUE(review->window());
  EXPECT_TRUE(review->window()->isVisible());
  EXPECT_TRUE(review->viewModel());
}

TEST_F(FloatingWindowControllerTest, AHotKeyDuringARunningShowIsIgnored) {
  desktop.open(u"Mousepad"_s, AttributedText(u"abc"_s), 1);
  // The delay stretches the show over time, so the second notification arrives while the first
  // show is still running.
  desktop.setEventDelay(std::chrono::milliseconds(100));  // a slow application
  QSignalSpy shown(controller.get(), &FloatingWindowController::windowShown);
  notifications.post(notification::kShowFloatingWindow);
  ASSERT_TRUE(controller->isShowing());
  const auto session = controller->chatViewModel();
  notifications.post(notification::kShowFloatingWindow);
  EXPECT_EQ(controller->chatViewModel(), session) << "the second hot key makes no new session";
  EXPECT_TRUE(log.contains(prompt_window_log::hotKeyIgnored()));
  // Only one windowShown emission may occur, and the session made by the first hot key must get
  // the captured text.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isShowing(); }, 10000));
  EXPECT_EQ(shown.size(), 1);
  EXPECT_EQ(controller->chatViewModel(), session);
  ASSERT_TRUE(session->initialDocument());
  EXPECT_EQ(session->initialDocument()->text(), u"abc"_s);
}

TEST_F(FloatingWindowControllerTest, ClosingTwiceWarnsTheSessionAndItsStreamGoOn) {
  desktop.open(u"Mousepad"_s, AttributedText(u"teh cat"_s), 0);
  ASSERT_NO_FATAL_FAILURE(hotKey());
  const auto session = controller->chatViewModel();
  // The stream stays in thinking until releaseHeld, so the window can be closed while the stream
  // is still under way.
  script(replacing(1, "The cat"), 0);
  controller->handlePrompt(Prompt{.text = u"Fix it"_s});
  clock.runPending();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return session->currentChatState() == ChatState::thinking; }, 10000));

  controller->closeWindow();
  EXPECT_FALSE(controller->window());
  // With the window already gone, a second close only logs that there is nothing to close.
  controller->closeWindow();
  EXPECT_TRUE(log.contains(prompt_window_log::noWindowToClose()));

  standIn.releaseHeld();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return session->currentChatState() == ChatState::reviewing; }, 10000))
      << "the stream goes on after its window closed";
  clock.runPending();
  // After the stream finishes, the review panel must have no view model, because its session's
  // window was closed.
  EXPECT_FALSE(review->viewModel()) << "the panel no longer follows the closed window's session";
}

TEST_F(FloatingWindowControllerTest, ASubmitGoesOutOnTheNextTurnAndKeepsTheChosenContext) {
  desktop.open(u"Mousepad"_s, AttributedText(u"teh cat"_s), 0);
  ContentMap content;
  content.insert(u"type"_s, u"doc"_s);
  const auto created = test::await(library->createDocument(content, std::nullopt));
  ASSERT_TRUE(created);
  ASSERT_NO_FATAL_FAILURE(hotKey());
  LibrarySelection selection;
  // The prompt carries a full selection of the created library document, so the sent prompt must
  // carry a library context for it.
  selection.selections[created->id] = LibrarySelection::DocumentSelection::full();
  script(replacing(1, "The cat"));
  controller->handlePrompt(
      Prompt{.text = u"Fix it"_s, .voiceIds = {u"v1"_s, u"v2"_s}, .librarySelection = selection});
  EXPECT_EQ(requestsTo("POST", "/api/v1/stream"), 0u) << "nothing before the next turn";
  const auto session = controller->chatViewModel();
  EXPECT_FALSE(session->lastPrompt());
  clock.runPending();
  // The session got the prompt as it was handed on, with the node of the chosen passages.
  ASSERT_TRUE(session->lastPrompt());
  const Prompt& sent = *session->lastPrompt();
  EXPECT_EQ(sent.text, u"Fix it"_s);
  EXPECT_FALSE(sent.screenshot);
  EXPECT_EQ(sent.voiceIds, (QStringList{u"v1"_s, u"v2"_s}));
  EXPECT_EQ(sent.librarySelection, selection);
  // The library context is filled in while the prompt is handed on, not by the caller.
  ASSERT_TRUE(sent.libraryContext);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return session->currentChatState() == ChatState::reviewing; }, 10000));
  EXPECT_EQ(requestsTo("POST", "/api/v1/stream"), 1u);
  EXPECT_TRUE(controller->window()) << "the window stays open";
}

// The window offers the screenshot as soon as the picture is taken, its file still being written;
// a prompt sent meanwhile waits for the file and takes it along. The next show offers only its own
// screenshot.
TEST_F(FloatingWindowControllerTest, TheScreenshotIsOfferedBeforeItsFileIsWritten) {
  desktop.open(u"Mousepad"_s, AttributedText(u"teh cat"_s), 0);
  // Held saves keep the screenshot file unwritten, so the window shows with a screenshot whose
  // file does not exist yet.
  holdSaves();
  ASSERT_NO_FATAL_FAILURE(hotKey(true));
  // The file name is the one the fixture's screenshot save produces.
  const QString file = screenshotFolder + u"/Screen at 9:05:00 am.png"_s;
  const QUrl shot = QUrl::fromLocalFile(file);
  ASSERT_TRUE(controller->window()->isVisible());
  EXPECT_FALSE(QFile::exists(file)) << "the window waited for the file";
  EXPECT_EQ(controller->screenshotURL(), shot);
  InputViewModel& model = controller->inputView()->model();
  EXPECT_EQ(model.screenshotURL(), shot);
  const ui::Button* chip = controller->inputView()->infoRow()->screenshotChip();
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->parts(), ChipFace::screenshot(shot, model.isScreenshotIncluded()).parts());

  script(replacing(1, "The cat"));
  ASSERT_TRUE(model.isScreenshotIncluded());
  model.setPrompt(u"Fix it"_s);
  model.submitPrompt();
  clock.runPending();
  // Waiting a short while gives a request time to leave if the submit did not wait for the file.
  QTest::qWait(200);
  EXPECT_EQ(requestsTo("POST", "/api/v1/stream"), 0u) << "the request waits for the file";
  releaseSaves();
  const auto session = controller->chatViewModel();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return session->currentChatState() == ChatState::reviewing; }, 10000));
  EXPECT_TRUE(QFile::exists(file));
  ASSERT_EQ(requestsTo("POST", "/api/v1/stream"), 1u);
  // The screenshot travels in the stream body as a base64 PNG data URL.
  EXPECT_TRUE(lastStreamBody().contains(u"\"screenshot\":\"data:image/png;base64,"_s))
      << "it went along";
  EXPECT_EQ(controller->screenshotURL(), shot) << "still offered";

  // A hot key without a screenshot must drop the earlier screenshot's URL and chip.
  ASSERT_NO_FATAL_FAILURE(hotKey());
  EXPECT_FALSE(controller->screenshotURL()) << "the earlier screenshot is not offered";
  EXPECT_EQ(controller->inputView()->infoRow()->screenshotChip(), nullptr);
}

// A file that cannot be written after the window showed takes the screenshot away: its chip says
// that the screenshot was not saved, as when the save failed before the show, and a prompt sent
// meanwhile goes without it. The next show's screenshot has its chip again.
TEST_F(FloatingWindowControllerTest, AScreenshotThatCouldNotBeSavedIsSaidInTheWindow) {
  desktop.open(u"Mousepad"_s, AttributedText(u"teh cat"_s), 0);
  holdSaves();
  ASSERT_NO_FATAL_FAILURE(hotKey(true));
  ASSERT_TRUE(controller->screenshotURL());
  // A file where the folder was.
  ASSERT_TRUE(QDir(screenshotFolder).removeRecursively());
  QFile blocking(screenshotFolder);
  ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
  blocking.close();

  script(replacing(1, "The cat"));
  InputViewModel& model = controller->inputView()->model();
  model.setPrompt(u"Fix it"_s);
  model.submitPrompt();
  clock.runPending();
  // Saves are released only after the submit, so the failure happens while the prompt waits for
  // the file.
  releaseSaves();
  const ui::Button* chip = nullptr;
  // Polls until the chip turns into the "not saved" face, keeping the chip found so its style can
  // be checked too.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        chip = controller->inputView()->infoRow()->screenshotChip();
        return chip && chip->parts() == ChipFace::screenshotNotSaved().parts();
      },
      10000));
  EXPECT_EQ(chip->look(), ChipFace::screenshotNotSaved().style());
  EXPECT_FALSE(controller->screenshotURL());
  EXPECT_FALSE(model.screenshotURL());
  const auto session = controller->chatViewModel();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return session->currentChatState() == ChatState::reviewing; }, 10000));
  ASSERT_EQ(requestsTo("POST", "/api/v1/stream"), 1u);
  // With the screenshot withdrawn, the stream body carries no screenshot field.
  EXPECT_FALSE(lastStreamBody().contains(u"screenshot"_s));

  ASSERT_TRUE(QFile::remove(screenshotFolder));
  // Restoring the folder lets the next show's screenshot save, so its chip must come back in the
  // normal face.
  ASSERT_TRUE(QDir().mkpath(screenshotFolder));
  ASSERT_NO_FATAL_FAILURE(hotKey(true));
  chip = controller->inputView()->infoRow()->screenshotChip();
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->parts(),
            ChipFace::screenshot(*controller->screenshotURL(),
                                 controller->inputView()->model().isScreenshotIncluded())
                .parts());
}

}  // namespace
}  // namespace velto
