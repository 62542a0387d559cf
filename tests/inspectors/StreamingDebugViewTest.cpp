#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "Artifacts.h"
#include "FakeTokenProvider.h"
#include "InspectorsTestSupport.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "inspectors/host/DeveloperMenu.h"
#include "inspectors/streaming/StreamingDebugController.h"
#include "inspectors/streaming/StreamingDebugView.h"
#include "inspectors/streaming/StreamingDebugViewModel.h"
#include "service/BackendAPIClient.h"
#include "service/CompletionStream.h"
#include "ui/Palette.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using standin::StandIn;
using test::editsEvent;
using test::scriptStream;
using test::sse;
using ui::Palette;

// Matches the button's whole text exactly. On a miss it records a non-fatal failure and returns
// null, so the test is already marked failed whatever the caller does next.
QPushButton* button(QWidget& view, const QString& text) {
  for (QPushButton* candidate : view.findChildren<QPushButton*>()) {
    if (candidate->text() == text) return candidate;
  }
  ADD_FAILURE() << "no button " << text.toStdString();
  return nullptr;
}

QString labelText(QWidget& view, const char* name) {
  auto* label = view.findChild<QLabel*>(QString::fromLatin1(name));
  // An absent label reads as "(missing)", so an equality check fails with a readable value instead
  // of touching a null pointer.
  return label ? label->text() : u"(missing)"_s;
}

bool sectionShown(QWidget& view, const char* name) {
  QWidget* section = view.findChild<QWidget*>(QString::fromLatin1(name));
  EXPECT_NE(section, nullptr) << name;
  // Checks the section's own hidden flag rather than isVisible, so the answer does not depend on
  // whether its parents or the window are shown yet.
  return section && !section->isHidden();
}

QStringList labelTexts(QWidget& widget) {
  QStringList texts;
  for (QLabel* label : widget.findChildren<QLabel*>())
    texts.append(label->text());
  return texts;
}

// The colour a badge is filled with, seen through its row.
QColor badgeColour(QWidget& row) {
  QWidget* badge = row.findChild<QWidget*>(u"badge"_s);
  EXPECT_NE(badge, nullptr);
  if (!badge) return {};
  // Pending layout requests are flushed first so the badge has its final geometry; otherwise the
  // sampled point could miss it in the grab.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const QImage image = row.grab().toImage();
  // The sample point is 3 px in from the badge's left edge at half its height, mapped into row
  // coordinates because the grabbed image is of the row.
  return image.pixelColor(badge->mapTo(&row, QPoint(3, badge->height() / 2)));
}

class StreamingDebugViewTest : public testing::Test {
 protected:
  void TearDown() override {
    standIn.releaseHeld();
    if (StreamingDebugView* view = controller.view()) {
      if (const auto& stream = view->model().currentStream()) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return stream->isFinished(); }, 20000));
      }
    }
    // Delivers the queued signals from a finished stream while the fixture's members still exist.
    test::runQueued();
  }

  StreamingDebugView& shownView() {
    StreamingDebugView* view = controller.view();
    EXPECT_NE(view, nullptr);
    // Waits until the window is exposed, so grabs and clicks act on a laid-out, shown window.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    return *view;
  }

  // The window light and dark, for a person to look at.
  void saveLightAndDark(const QString& name) {
    QWidget* window = controller.window();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
      // After switching appearance, processEvents lets the widgets take the new palette before the
      // grab. Both the view and the whole window are saved, with a -light or -dark suffix.
      Palette::setCurrent(appearance);
      QCoreApplication::processEvents();
      const QString file = name + (appearance == Appearance::dark ? u"-dark"_s : u"-light"_s);
      EXPECT_TRUE(test::saveArtifact(controller.view()->grab().toImage(), file));
      EXPECT_TRUE(test::saveArtifact(window->grab().toImage(), file + u"-window"_s));
    }
    // Restores light so later code starts in the default appearance.
    Palette::setCurrent(Appearance::light);
  }

  // A 1 ms gap between scripted events keeps each stream short in test time.
  StandIn standIn{StandIn::Options{.eventGap = std::chrono::milliseconds(1)}};
  test::FakeTokenProvider tokens{QString::fromStdString(standIn.testToken())};
  BackendAPIClient backend{QUrl(QString::fromStdString(standIn.apiBaseUrl())), tokens};
  NotificationCenter notifications;
  StreamingDebugController controller{notifications, tokens, backend};
  Log::Capture log;
};

// Each post shows a new window with a new model in place of the one before, which goes; the
// menu's item posts the same notification.
TEST_F(StreamingDebugViewTest, EachPostShowsOneNewWindow) {
  EXPECT_EQ(controller.window(), nullptr);
  notifications.post(StreamingDebugController::notificationName());
  StreamingDebugView& first = shownView();
  QPointer<QWidget> firstWindow = controller.window();
  EXPECT_EQ(firstWindow->windowTitle(), u"Streaming API Debug"_s);
  // The new window checks for an auth token on its own; changing the prompt and raising an error
  // below mark this model so the next window can be shown to start fresh.
  EXPECT_TRUE(QTest::qWaitFor([&] { return first.model().hasAuthToken(); }, 5000));
  first.findChild<QPlainTextEdit*>(u"prompt"_s)->setPlainText(u"Changed"_s);
  first.model().simulateError();
  // One token fetch so far, from the first window's check.
  EXPECT_EQ(tokens.calls, 1);

  DeveloperMenu menu(notifications);
  std::unique_ptr<QMenu> developer(menu.createMenu());
  developer->actions().first()->trigger();
  StreamingDebugView& second = shownView();
  ASSERT_NE(&second, &first);
  // The QPointer turns null once the first window is destroyed, proving it is not just hidden.
  EXPECT_TRUE(QTest::qWaitFor([&] { return firstWindow.isNull(); }, 5000));
  EXPECT_TRUE(controller.window()->isVisible());
  EXPECT_EQ(QApplication::topLevelWidgets().count(controller.window()), 1);
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window != controller.window()) {
      EXPECT_FALSE(window->isVisible());
    }
  }
  EXPECT_EQ(second.findChild<QPlainTextEdit*>(u"prompt"_s)->toPlainText(),
            StreamingDebugViewModel::kSamplePrompt);
  EXPECT_EQ(second.findChild<QPlainTextEdit*>(u"context"_s)->toPlainText(),
            StreamingDebugViewModel::kSampleContext);
  EXPECT_EQ(labelText(second, "status"), u"Idle"_s);
  EXPECT_FALSE(sectionShown(second, "logSection"));
  EXPECT_FALSE(sectionShown(second, "errorSection"));
  // The second window makes its own token check, giving two calls in all.
  EXPECT_TRUE(QTest::qWaitFor([&] { return tokens.calls == 2; }, 5000)) << "a new check";

  // Too large for the screen: the window fits and its content scrolls.
  const QRect available = controller.window()->screen()->availableGeometry();
  // The frame fits the screen's available area, while the content keeps kContentSize as its
  // minimum, so any overflow is scrolled rather than shrunk.
  EXPECT_TRUE(available.contains(controller.window()->frameGeometry()));
  EXPECT_EQ(second.minimumSize(), StreamingDebugView::kContentSize);
}

TEST_F(StreamingDebugViewTest, SignedOutShowsNoAuthTokenAndTheError) {
  // A nullopt token acts as signed out; this second controller shares the fixture's backend and
  // notification center.
  test::FakeTokenProvider signedOut{std::nullopt};
  StreamingDebugController signedOutController{notifications, signedOut, backend};
  signedOutController.showWindow();
  StreamingDebugView& view = *signedOutController.view();
  ASSERT_TRUE(QTest::qWaitFor([&] { return sectionShown(view, "errorSection"); }, 5000));
  EXPECT_EQ(labelText(view, "auth"), u"No Auth Token"_s);
  EXPECT_TRUE(labelTexts(view).contains(u"Authentication required: Not signed in"_s));
}

// Which buttons can be pressed: idle, streaming, without a prompt, without a context.
TEST_F(StreamingDebugViewTest, ButtonsFollowTheStateAndThePrompt) {
  controller.showWindow();
  StreamingDebugView& view = shownView();
  auto* prompt = view.findChild<QPlainTextEdit*>(u"prompt"_s);
  auto* context = view.findChild<QPlainTextEdit*>(u"context"_s);
  // Encodes the enabled state of four buttons in a fixed order. For example, "1011" means Send
  // enabled, Cancel disabled, and both error buttons enabled.
  const auto enabled = [&] {
    QString states;
    for (const QString& text :
         {u"Send Test Request"_s, u"Cancel"_s, u"Simulate Error"_s, u"Test ChatVM Error"_s}) {
      states += button(view, text)->isEnabled() ? u'1' : u'0';
    }
    return states;
  };
  EXPECT_EQ(enabled(), u"1011"_s) << "idle";

  context->clear();
  EXPECT_EQ(view.model().userContext(), QString());
  EXPECT_EQ(enabled(), u"1011"_s) << "an empty context";
  prompt->clear();
  // Only an empty prompt disables Send; an empty context does not.
  EXPECT_EQ(enabled(), u"0011"_s) << "an empty prompt";
  prompt->setPlainText(u"Shorter"_s);
  EXPECT_EQ(view.model().userPrompt(), u"Shorter"_s);

  // A stream that stops without done: streaming until Cancel.
  scriptStream(standIn, {sse("message", {{"delta", "partial"}})});
  QTest::mouseClick(button(view, u"Send Test Request"_s), Qt::LeftButton);
  EXPECT_EQ(labelText(view, "status"), u"Streaming"_s);
  EXPECT_EQ(enabled(), u"0101"_s) << "streaming";
  // The stream object finishes, yet the status stays Streaming after its queued signals run; only
  // Cancel returns the view to Idle.
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.model().currentStream()->isFinished(); }, 20000));
  test::runQueued();
  EXPECT_EQ(labelText(view, "status"), u"Streaming"_s);
  QTest::mouseClick(button(view, u"Cancel"_s), Qt::LeftButton);
  EXPECT_EQ(labelText(view, "status"), u"Idle"_s);
  EXPECT_EQ(enabled(), u"1011"_s);
  // "partial" has 7 characters, hence "+7 chars"; the cancel is logged after it.
  EXPECT_EQ(view.findChild<QPlainTextEdit*>(u"eventLog"_s)->toPlainText(),
            u"[MESSAGE] +7 chars\n[CANCELLED] Stream cancelled by user"_s);
}

// The outputs of a whole request, each in its section; the edit rows with their badges.
TEST_F(StreamingDebugViewTest, ShowsEachOutputInItsSection) {
  controller.showWindow();
  StreamingDebugView& view = shownView();
  for (const char* name : {"thinkingSection", "messageSection", "editsSection", "usageSection",
                           "errorSection", "logSection"}) {
    EXPECT_FALSE(sectionShown(view, name)) << name;
  }
  // A null id or text leaves that key out of the edit object.
  const auto makeEdit = [](const char* operation, const char* id, const char* text) {
    QJsonObject edit{{"operation", operation}, {"reason", "Because."}};
    if (id) edit.insert(u"id"_s, id);
    if (text) edit.insert(u"text"_s, text);
    return edit;
  };
  QJsonArray edits;
  edits.append(makeEdit("insert", "<<id:1>>", "A clearer first sentence."));
  // The capitalised "Insert" checks that the operation is matched case-sensitively.
  edits.append(makeEdit("Insert", nullptr, nullptr));
  edits.append(makeEdit("replace", "<<id:2>>", "Shorter."));
  edits.append(makeEdit("remove", "<<id:2>>", nullptr));
  edits.append(makeEdit("delete", nullptr, nullptr));
  scriptStream(standIn,
               {sse("session", {{"chatSessionId", "s-1"}}),
                sse("thinking", {{"delta", "Looking at <b>both</b> blocks."}}),
                sse("message", {{"delta", "I propose 5 changes."}}), editsEvent(edits),
                sse("usage", {{"inputTokens", 1520}, {"outputTokens", 310}}), sse("done", {})});
  button(view, u"Send Test Request"_s)->click();
  // The done event is what brings the status back to Idle.
  ASSERT_TRUE(QTest::qWaitFor([&] { return labelText(view, "status") == u"Idle"_s; }, 20000));

  for (const char* name :
       {"thinkingSection", "messageSection", "editsSection", "usageSection", "logSection"}) {
    EXPECT_TRUE(sectionShown(view, name)) << name;
  }
  EXPECT_FALSE(sectionShown(view, "errorSection"));
  const QStringList texts = labelTexts(view);
  // The thinking text must appear with its tags as literal characters, as the plain-text check
  // below requires.
  for (const QString& expected : {u"Looking at <b>both</b> blocks."_s, u"I propose 5 changes."_s,
                                  u"Received Edits (5)"_s, u"1520 input"_s, u"310 output"_s}) {
    EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
  }
  // Every non-empty label uses plain text, so markup from the stream is never rendered.
  for (QLabel* label : view.findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) {
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
  }

  const QList<QWidget*> rows = view.findChildren<QWidget*>(u"editRow"_s);
  ASSERT_EQ(rows.size(), 5);
  EXPECT_EQ(labelTexts(*rows[0]),
            (QStringList{u"Edit 1"_s, u"insert"_s, u"ID: <<id:1>>"_s,
                         u"Text: A clearer first sentence."_s, u"Reason: Because."_s}));
  // A row only gets ID and Text labels when the edit has those keys.
  EXPECT_EQ(labelTexts(*rows[1]), (QStringList{u"Edit 2"_s, u"Insert"_s, u"Reason: Because."_s}))
      << "a row without id and text";

  // Badges: insert green, replace orange, remove red, anything else (also "Insert") grey.
  const QColor insert = badgeColour(*rows[0]);
  const QColor otherCase = badgeColour(*rows[1]);
  const QColor replace = badgeColour(*rows[2]);
  const QColor remove = badgeColour(*rows[3]);
  const QColor other = badgeColour(*rows[4]);
  EXPECT_EQ(otherCase, other);
  EXPECT_NE(insert, other);
  // Hues are checked by comparing channels, not exact colours, so the checks hold in either
  // palette.
  EXPECT_GT(insert.green(), insert.red());
  EXPECT_GT(replace.red(), replace.green());
  EXPECT_GT(replace.green(), replace.blue());
  EXPECT_GT(remove.red(), remove.green() + 20);
  // Grey means red and blue lie within 12 of each other.
  EXPECT_LE(std::abs(other.red() - other.blue()), 12) << "grey";

  saveLightAndDark(u"streaming-inspector"_s);

  // A simulated error after a completed request opens the error section and appends to the log.
  button(view, u"Simulate Error"_s)->click();
  EXPECT_TRUE(sectionShown(view, "errorSection"));
  EXPECT_TRUE(labelTexts(view).contains(u"Simulated streaming error for testing"_s));
  EXPECT_TRUE(view.findChild<QPlainTextEdit*>(u"eventLog"_s)
                  ->toPlainText()
                  .endsWith(u"[SIMULATED ERROR] Test error triggered"_s));
}

// New lines never move the log box; it stays where the reader left it.
TEST_F(StreamingDebugViewTest, TheLogBoxDoesNotFollowNewLines) {
  controller.showWindow();
  StreamingDebugView& view = shownView();
  auto* chatTest = button(view, u"Test ChatVM Error"_s);
  // Eight clicks fill the log beyond the box's height, so the scroll bar gets a range.
  for (int i = 0; i < 8; ++i)
    chatTest->click();
  auto* logBox = view.findChild<QPlainTextEdit*>(u"eventLog"_s);
  QScrollBar* bar = logBox->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  // The bar is still at the top, showing that new lines did not scroll the box.
  EXPECT_EQ(bar->value(), 0);
  bar->setValue(bar->maximum() / 2);
  const int kept = bar->value();
  for (int i = 0; i < 4; ++i)
    chatTest->click();
  EXPECT_EQ(bar->value(), kept);
  // Twelve clicks in all leave 60 blocks, the log's whole line count.
  EXPECT_EQ(logBox->blockCount(), 60);
}

}  // namespace
}  // namespace velto
