// The attributed-string inspector, offscreen over the simulated desktop: the controller's show
// on "showAttributedStringDebugWindow", and the window's capture, hand-over, copy and tabs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "FakeScheduler.h"
#include "InspectorsTestSupport.h"
#include "RedlineModelServices.h"
#include "TestSupport.h"
#include "capture/AccessibilityManager.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "inspectors/attributed_string/AttributedStringDebugController.h"
#include "inspectors/attributed_string/AttributedStringDebugView.h"
#include "inspectors/attributed_string/AttributedStringDebugViewModel.h"
#include "inspectors/attributed_string/LLMRedlineView.h"
#include "inspectors/attributed_string/LogLines.h"
#include "inspectors/attributed_string/PlainTextView.h"
#include "inspectors/host/DeveloperMenu.h"
#include "service/CompletionStream.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using test::scriptStream;
using test::sse;

// The statistics list holds only this line whenever there is no text, whether nothing was focused
// at the post or a later Capture Text failed.
const QString kNoContent = u"No content captured. Press Ctrl+Shift+I to capture."_s;

// "Hello" in one font, " world" in another, all in one colour: two runs, four rows.
AttributedText twoRuns() {
  // Offsets 0 to 4 get Serif at 13; the next line restyles offset 5 for 6 characters, exactly "
  // world". The result is two runs with two attributes each, the four rows the case table expects.
  AttributedText text(u"Hello world"_s, {{attr::fontFamily, u"Serif"_s}, {attr::fontSize, 13.0}});
  text.setAttributes(5, 6, {{attr::fontFamily, u"Sans"_s}, {attr::fontSize, 12.5}});
  return text;
}

class AttributedStringInspectorTest : public testing::Test, protected test::RedlineModelServices {
 protected:
  // Held responses are released before waiting, or a stream still held back could never finish and
  // the wait would run to its 20 second limit.
  void TearDown() override {
    standIn.releaseHeld();
    // Only the current view's stream is awaited; a test that never posted has no view to ask.
    if (controller.view()) {
      if (const auto& stream = controller.view()->viewModel().currentStream()) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return stream->isFinished(); }, 20000));
      }
    }
    test::runQueued();
  }

  // Posts the notification and waits for the window.
  AttributedStringDebugView& post() {
    // The spy exists before the post, so a window shown during the post is counted too. Checking
    // count() first avoids waiting ten seconds for a signal that already fired.
    QSignalSpy shown(&controller, &AttributedStringDebugController::windowShown);
    notifications.post(notification::kShowAttributedStringDebugWindow);
    EXPECT_TRUE(shown.count() > 0 || shown.wait(10000));
    return *controller.view();
  }

  // Clicks Capture Text (with Velto's own window in front, as after a click in the inspector)
  // and waits for the capture to end.
  void captureAgain(AttributedStringDebugView& view) {
    // With the inspector's own field in front, a recapture that read the focused window instead of
    // the stored one would show up as keys received by inspectorWindow.
    desktop.focus(inspectorWindow);
    QSignalSpy finished(&view, &AttributedStringDebugView::captureFinished);
    view.findChild<QPushButton*>(u"captureText"_s)->click();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(10000));
  }

  // isHidden is used rather than isVisible, so the answer depends only on whether the view hid the
  // button, not on whether its offscreen window is showing.
  static bool copyButtonShown(AttributedStringDebugView& view) {
    return !view.findChild<QToolButton*>(u"copyWithFormatting"_s)->isHidden();
  }

  void saveLightAndDark(const QString& name) {
    test::saveInBothAppearances(*controller.view(), name);
  }

  // Members are built in declaration order, so capture, notifications and scheduler all exist
  // before the controller that is given them.
  AccessibilityManager capture{clipboard, desktop, desktop, {}};
  NotificationCenter notifications;
  test::FakeScheduler scheduler;
  AttributedStringDebugController controller{notifications,
                                             {clipboard, desktop, desktop, desktop, capture, {}},
                                             backend,
                                             screenshots,
                                             scheduler};
  // Stands for the inspector's own window: a field of Velto's that must never be typed into.
  SimTextField* inspectorWindow = [this] {
    // The third argument is the caret position, as it is for the Notes field, where 5 matches the
    // logged caretAt(5).
    SimTextField& own = desktop.open(u"velto"_s, AttributedText(u"inspector"_s), 3);
    own.ownWindow = true;
    return &own;
  }();
  // Opened after the inspector window; a plain post in the first test reads this field, not the
  // inspector.
  SimTextField* field = &desktop.open(u"Notes"_s, twoRuns(), 5);
  Log::Capture log;
};

// Each post stores the focused element, then captures it, and shows a new window (first tab, a
// new model) in place of the one before.
TEST_F(AttributedStringInspectorTest, EachPostCapturesAndReplacesTheWindow) {
  AttributedStringDebugView& first = post();
  // This is the number of key events one capture sends to the field. Later checks double it to
  // show that each post captured exactly once.
  const qsizetype oneCapture = field->received.size();
  EXPECT_GT(oneCapture, 0) << "the field was read through its keys";
  // 11 is the length of "Hello world"; the caret at 5 falls on the run boundary built by twoRuns.
  EXPECT_TRUE(log.contains(attributed_string_log::captured(11)));
  EXPECT_TRUE(log.contains(attributed_string_log::caretAt(5)));
  ASSERT_TRUE(controller.storedFocus().getStoredElement());
  // The stored element is what Capture Text reads again later, so it must point at the field's
  // window, not the inspector's.
  EXPECT_EQ(controller.storedFocus().getStoredElement()->window, field->window);

  EXPECT_EQ(controller.window()->windowTitle(), u"Rich Text Debug Inspector"_s);
  EXPECT_EQ(first.minimumSize(), QSize(900, 700));
  ASSERT_TRUE(first.attributedString());
  EXPECT_EQ(first.attributedString()->text(), u"Hello world"_s);
  EXPECT_EQ(first.cursorPosition(), 5);
  EXPECT_EQ(first.viewModel().attributedString(), first.attributedString());
  ASSERT_TRUE(first.viewModel().currentRedlineDocument());
  EXPECT_EQ(first.viewModel().currentRedlineDocument()->originalText, u"Hello world"_s);
  // The attribute count is read from the view's own rows rather than fixed, so this line checks
  // the format and order of the three entries.
  EXPECT_EQ(first.statistics(),
            QStringList({u"Characters: 11"_s, u"Attributes: %1"_s.arg(first.attributes().size()),
                         u"Cursor: 5"_s}));
  // Capturing works through keys sent to the field, yet it must leave the field's styled text
  // exactly as it found it.
  EXPECT_EQ(field->text, twoRuns()) << "the field is left as it was";
  saveLightAndDark(u"attributed-string-inspector-formatted"_s);
  first.setSelectedTab(AttributedStringDebugView::attributesTab);
  saveLightAndDark(u"attributed-string-inspector-attributes"_s);

  // A prompt set on the first model; the second window's empty prompt proves the controller built
  // a new model rather than reusing this one.
  first.viewModel().setUserPrompt(u"Shorter"_s);
  // The QPointer turns null once the first window is destroyed, which may happen later from the
  // event loop, so the test waits for it below.
  const QPointer<QWidget> firstWindow = controller.window();
  field->text = AttributedText(u"Second text"_s);
  field->caret = 2;
  AttributedStringDebugView& second = post();
  ASSERT_NE(&second, &first);
  EXPECT_TRUE(QTest::qWaitFor([&] { return firstWindow.isNull(); }, 5000)) << "released";
  EXPECT_EQ(field->received.size(), 2 * oneCapture) << "each post captures once";
  EXPECT_EQ(second.selectedTab(), AttributedStringDebugView::formattedTab);
  EXPECT_EQ(second.viewModel().userPrompt(), QString()) << "a new model";
  EXPECT_EQ(second.attributedString()->text(), u"Second text"_s);
  EXPECT_EQ(second.cursorPosition(), 2);
  // Every other top-level widget, including the replaced window if it still exists, must be
  // hidden.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window != controller.window()) {
      EXPECT_FALSE(window->isVisible());
    }
  }
}

// Whatever the capture brought, the window opens; the log tells the length, and the caret only
// when there is one.
TEST_F(AttributedStringInspectorTest, LogsAndShowsWhatTheCaptureBrought) {
  // arrange runs after the field has been focused and its ignored shortcuts cleared, so each case
  // starts from the same state and changes only one thing.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::optional<QString> text;
    std::optional<qsizetype> caret;
    QStringList statistics;
  };
  // In the second case the field still yields its text but ignores the paste used to find the
  // caret, so the statistics end without a Cursor entry.
  const Case cases[] = {
      {"no field focused",
       [&] { desktop.focus(nullptr); },
       std::nullopt,
       std::nullopt,
       {kNoContent}},
      {"the marker's paste is ignored: no caret",
       [&] { field->ignoredShortcuts.insert(Shortcut::paste); },
       u"Hello world"_s,
       std::nullopt,
       {u"Characters: 11"_s, u"Attributes: 4"_s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case, so the log checks below see only this case's post.
    log.clear();
    desktop.focus(field);
    field->ignoredShortcuts.clear();
    c.arrange();
    AttributedStringDebugView& view = post();
    EXPECT_EQ(controller.window()->windowTitle(), u"Rich Text Debug Inspector"_s);
    EXPECT_EQ(
        view.attributedString() ? std::optional(view.attributedString()->text()) : std::nullopt,
        c.text);
    EXPECT_EQ(view.cursorPosition(), c.caret);
    EXPECT_EQ(view.statistics(), c.statistics);
    EXPECT_EQ(copyButtonShown(view), c.text.has_value());
    EXPECT_EQ(view.plainText(), c.text.value_or(QString())) << "nothing failed in the view yet";
    EXPECT_EQ(log.contains(attributed_string_log::notCaptured()), !c.text);
    EXPECT_EQ(log.contains(attributed_string_log::captured(11)), c.text.has_value());
    // Every offset from 0 to 11 is checked, since neither case may log any caret position at all.
    for (qsizetype offset = 0; offset <= 11; ++offset)
      EXPECT_FALSE(log.contains(attributed_string_log::caretAt(offset))) << "no caret";
    if (!c.text) saveLightAndDark(u"attributed-string-inspector-empty"_s);
  }
}

TEST_F(AttributedStringInspectorTest, APostDuringTheCaptureIsIgnored) {
  // The event delay keeps the first capture running long enough for the second post to arrive
  // while isCapturing is still true.
  desktop.setEventDelay(100ms);
  QSignalSpy shown(&controller, &AttributedStringDebugController::windowShown);
  notifications.post(notification::kShowAttributedStringDebugWindow);
  ASSERT_TRUE(controller.isCapturing());
  notifications.post(notification::kShowAttributedStringDebugWindow);
  ASSERT_TRUE(shown.wait(10000));
  // Had the second post captured too, its capture would have come before the one of a later
  // post: once that one is over, the field has had the keys of exactly two captures and the
  // window was shown twice.
  const qsizetype afterFirst = field->received.size();
  // A third post after the first capture ends. With the ignored second post, shown reaches 2 and
  // the field's key count exactly doubles.
  post();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isCapturing(); }, 10000));
  test::runQueued();
  EXPECT_EQ(shown.count(), 2);
  EXPECT_EQ(field->received.size(), 2 * afterFirst) << "the post during the capture read nothing";
  EXPECT_EQ(controller.view()->attributedString()->text(), u"Hello world"_s);
  EXPECT_EQ(field->text, twoRuns());
}

// The menu's item waits for the capture delay, so that the developer's field has the focus.
TEST_F(AttributedStringInspectorTest, TheMenuItemPostsAfterTheDelay) {
  // The item is wired to postAfter(3s). The fake scheduler only moves time when advanced, so
  // nothing can fire early on its own.
  DeveloperMenu menu(notifications);
  menu.connectItem(DeveloperInspector::attributedString, [this] { controller.postAfter(3s); });
  menu.open(DeveloperInspector::attributedString);
  // One millisecond short of the delay: no window may exist yet.
  scheduler.advance(2999ms);
  EXPECT_EQ(controller.window(), nullptr);
  // The spy starts before the last millisecond, so a show fired by that advance is counted.
  QSignalSpy shown(&controller, &AttributedStringDebugController::windowShown);
  scheduler.advance(1ms);
  EXPECT_TRUE(shown.count() > 0 || shown.wait(10000));
  EXPECT_NE(controller.view(), nullptr);
}

// Capture Text reads the stored window again, not the inspector in front; a window that cannot
// be brought back is a failed capture, and the next success brings everything back. The tab
// stays.
TEST_F(AttributedStringInspectorTest, CaptureTextReadsTheStoredWindowAgain) {
  AttributedStringDebugView& view = post();
  view.setSelectedTab(AttributedStringDebugView::attributesTab);

  // A field whose process is gone cannot be brought back, which the view reports as a failed
  // capture.
  field->processRunning = false;
  captureAgain(view);
  EXPECT_EQ(view.attributedString(), std::nullopt);
  EXPECT_EQ(view.cursorPosition(), std::nullopt);
  EXPECT_EQ(view.plainText(), u"Failed to capture text"_s);
  EXPECT_EQ(view.findChild<PlainTextView*>()->toPlainText(), u"Failed to capture text"_s);
  EXPECT_TRUE(view.attributes().isEmpty());
  // After a failure every panel empties together: no text, caret, rows, copy button, model text or
  // redline document.
  EXPECT_EQ(view.statistics(), QStringList({kNoContent}));
  EXPECT_FALSE(copyButtonShown(view));
  EXPECT_EQ(view.viewModel().attributedString(), std::nullopt);
  EXPECT_EQ(view.viewModel().currentRedlineDocument(), std::nullopt);
  EXPECT_EQ(view.selectedTab(), AttributedStringDebugView::attributesTab);

  field->processRunning = true;
  field->text = AttributedText(u"New words"_s);
  field->caret = 3;
  // Cleared so only this recapture's activations are checked: first the stored field's window,
  // last the inspector's own.
  desktop.activations.clear();
  captureAgain(view);
  ASSERT_TRUE(view.attributedString());
  EXPECT_EQ(view.attributedString()->text(), u"New words"_s);
  EXPECT_EQ(view.statistics(),
            QStringList({u"Characters: 9"_s, u"Attributes: %1"_s.arg(view.attributes().size()),
                         u"Cursor: 3"_s}));
  EXPECT_TRUE(copyButtonShown(view));
  EXPECT_EQ(view.viewModel().attributedString(), view.attributedString());
  EXPECT_EQ(view.viewModel().currentRedlineDocument()->originalText, u"New words"_s);
  EXPECT_EQ(view.selectedTab(), AttributedStringDebugView::attributesTab);
  ASSERT_FALSE(desktop.activations.isEmpty());
  EXPECT_EQ(desktop.activations.first(), field->window) << "the stored window, refocused";
  EXPECT_EQ(desktop.activations.last(), controller.window()->winId()) << "then the inspector";
  // The inspector stays in front before the click, yet neither its text nor its key log may
  // change.
  EXPECT_EQ(inspectorWindow->text.text(), u"inspector"_s) << "nothing typed into Velto";
  EXPECT_TRUE(inspectorWindow->received.isEmpty());
  EXPECT_EQ(field->text.text(), u"New words"_s);
}

TEST_F(AttributedStringInspectorTest, WithoutAStoredElementCaptureTextFails) {
  // Nothing is focused at the post, so no element is stored and Capture Text has nothing to return
  // to.
  desktop.focus(nullptr);
  AttributedStringDebugView& view = post();
  captureAgain(view);
  EXPECT_EQ(view.plainText(), u"Failed to capture text"_s);
  EXPECT_TRUE(inspectorWindow->received.isEmpty()) << "the inspector in front is not read";
  EXPECT_TRUE(field->received.isEmpty());
}

TEST_F(AttributedStringInspectorTest, AnEqualRecaptureLeavesTheModelAlone) {
  AttributedStringDebugView& view = post();
  const QList<AttributeInfo> before = view.attributes();
  // The spies start after the post, so they count only what the equal recapture emits; an equal
  // text must not reset the model or its chat.
  QSignalSpy text(&view.viewModel(), &AttributedStringDebugViewModel::attributedStringChanged);
  QSignalSpy document(&view.viewModel(),
                      &AttributedStringDebugViewModel::currentRedlineDocumentChanged);
  captureAgain(view);
  EXPECT_EQ(text.count(), 0);
  EXPECT_EQ(document.count(), 0);
  ASSERT_EQ(view.attributes().size(), before.size());
  ASSERT_FALSE(before.isEmpty());
  for (qsizetype i = 0; i < before.size(); ++i) {
    // The rows are rebuilt, so their ids change, while their values and count stay equal.
    EXPECT_NE(view.attributes()[i].id, before[i].id) << "rows made anew";
    EXPECT_EQ(view.attributes()[i].value, before[i].value);
  }
}

// The chat lives in the view's model: leaving its tab keeps it; a new text during a turn cancels
// the turn and gives the model the new text with no edits.
TEST_F(AttributedStringInspectorTest, TheChatStaysUntilANewTextCancelsItsTurn) {
  AttributedStringDebugView& view = post();
  view.setSelectedTab(AttributedStringDebugView::llmRedlineTab);
  scriptStream(standIn, {sse("thinking", {{"delta", "Reading"}}), sse("done", {})}, 1);
  view.viewModel().setUserPrompt(u"Shorten it"_s);
  view.viewModel().sendMessage();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return view.viewModel().currentThinking().has_value(); }, 20000));
  // The same widget pointer after leaving and returning to the tab shows the redline view is kept,
  // not rebuilt, along with its chat.
  auto* redline = view.findChild<LLMRedlineView*>();
  view.setSelectedTab(AttributedStringDebugView::plainTab);
  view.setSelectedTab(AttributedStringDebugView::llmRedlineTab);
  EXPECT_EQ(view.findChild<LLMRedlineView*>(), redline);
  EXPECT_EQ(view.viewModel().currentChatState(), ChatState::thinking);
  EXPECT_EQ(view.viewModel().currentThinking(), u"Reading"_s);
  saveLightAndDark(u"attributed-string-inspector-llm-redline"_s);

  field->text = AttributedText(u"Other text"_s);
  // The new text arrives while the turn is still thinking with its response held. The recapture
  // cancels the turn and gives the model a redline document with no edits.
  captureAgain(view);
  EXPECT_EQ(view.viewModel().currentChatState(), ChatState::idle);
  EXPECT_FALSE(view.viewModel().isStreaming());
  EXPECT_EQ(view.viewModel().attributedString(), view.attributedString());
  ASSERT_TRUE(view.viewModel().currentRedlineDocument());
  EXPECT_EQ(view.viewModel().currentRedlineDocument()->originalText, u"Other text"_s);
  EXPECT_TRUE(view.viewModel().currentRedlineDocument()->edits.isEmpty());
  EXPECT_EQ(view.selectedTab(), AttributedStringDebugView::llmRedlineTab);
  EXPECT_EQ(view.viewModel().currentThinking(), u"Reading"_s) << "what the turn brought stays";
}

TEST_F(AttributedStringInspectorTest, CopyPutsTheTextInThreeFormsAsOneItem) {
  AttributedStringDebugView& view = post();
  // The baseline is taken after the post, so only writes caused by the click are counted.
  const qsizetype writes = clipboard.writes().size();
  view.findChild<QToolButton*>(u"copyWithFormatting"_s)->click();
  ASSERT_GT(clipboard.writes().size(), writes);
  QStringList types;
  for (const auto& [type, bytes] : clipboard.writes().last().representations)
    types.append(type);
  // All three forms are one clipboard item, in the order plain, RTF, HTML.
  EXPECT_EQ(types, QStringList({u"text/plain"_s, u"text/rtf"_s, u"text/html"_s}));
  EXPECT_EQ(clipboard.readText(), u"Hello world"_s);
  EXPECT_EQ(view.findChild<QToolButton*>(u"copyWithFormatting"_s)->toolTip(),
            u"Copy the current content with rich text formatting preserved"_s);
}

// A text of length 0 is a text: the counts read 0 and it can be copied.
TEST_F(AttributedStringInspectorTest, AnEmptyTextIsStillAText) {
  // An empty text with caret 0 still counts as captured, unlike the no-content case.
  field->text = AttributedText();
  field->caret = 0;
  AttributedStringDebugView& view = post();
  ASSERT_TRUE(view.attributedString());
  EXPECT_EQ(view.statistics(),
            QStringList({u"Characters: 0"_s, u"Attributes: 0"_s, u"Cursor: 0"_s}));
  EXPECT_TRUE(view.attributes().isEmpty());
  EXPECT_EQ(view.plainText(), QString());
  EXPECT_TRUE(copyButtonShown(view));
}

}  // namespace
}  // namespace velto
