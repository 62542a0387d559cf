#include <gtest/gtest.h>

#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "Artifacts.h"
#include "FakeTokenProvider.h"
#include "InspectorsTestSupport.h"
#include "RedlineModelServices.h"
#include "TestSupport.h"
#include "capture/ScreenshotManager.h"
#include "core/Log.h"
#include "inspectors/attributed_string/AttributedStringDebugViewModel.h"
#include "inspectors/attributed_string/LLMRedlineView.h"
#include "inspectors/host/AttributedTextView.h"
#include "inspectors/host/DeveloperWindowHost.h"
#include "inspectors/host/EditBadges.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimScreenCapture.h"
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
using ui::PaletteColor;

// Two lines, so the redline document has a second line for the scripted edit to replace.
const QString kText = u"First line.\nSecond line."_s;

// One replace edit whose id, judging by the applied result "First line.\nLast line." checked
// later, stands for the second line of kText.
QJsonArray oneReplace() {
  QJsonObject edit;
  edit.insert(u"operation"_s, u"replace"_s);
  edit.insert(u"id"_s, u"<<id:2>>"_s);
  edit.insert(u"text"_s, u"Last line."_s);
  edit.insert(u"reason"_s, u"r"_s);
  QJsonArray edits;
  edits.append(edit);
  return edits;
}

class LLMRedlineViewTest : public testing::Test, protected test::RedlineModelServices {
 protected:
  // Releases any held chunk so a stream left waiting can finish, waits for it, then runs queued
  // work before the view and the model are destroyed.
  void TearDown() override {
    standIn.releaseHeld();
    if (const auto& stream = model.currentStream()) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return stream->isFinished(); }, 20000));
    }
    test::runQueued();
  }

  // Gives the model both the captured text and a redline document over it, with no edits yet; this
  // is the "text, no prompt" state.
  void capture() {
    model.setAttributedString(AttributedText(kText));
    model.setCurrentRedlineDocument(RedlineDocument(AttributedText(kText)));
  }

  // A turn that ends in review with one pending edit.
  void reachReview() {
    // One edits event followed by done, with nothing held, so the turn runs straight through to
    // review.
    capture();
    scriptStream(standIn, {editsEvent(oneReplace()), sse("done", {})});
    model.setUserPrompt(u"Edit"_s);
    model.sendMessage();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model.currentChatState() == ChatState::reviewing; }, 20000));
  }

  // A missing part records a failure but returns null, so shown() and the callers of snapshot()
  // keep running.
  QWidget* part(const char* name) {
    auto* found = view.findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  bool shown(const char* name) {
    QWidget* found = part(name);
    return found && !found->isHidden();
  }
  QPushButton* button(const QString& text) {
    for (QPushButton* candidate : view.findChildren<QPushButton*>()) {
      if (candidate->text() == text) return candidate;
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }
  // "(none)" when the badge is hidden, so an absent badge reads differently from an empty one.
  QString badgeText() {
    return shown("stateBadge") ? part("stateBadge")->findChild<QLabel*>(u"text"_s)->text()
                               : u"(none)"_s;
  }

  // What shows and what can be used, as one line: badge | sections | controls.
  QString snapshot() {
    // Example: "Thinking... | 101000 | 0000110" means the thinking and document sections show, and
    // of the controls only the spinner and Cancel show.
    const auto flag = [](bool on) { return on ? u'1' : u'0'; };
    QString line = badgeText() + u" | "_s;
    for (const char* name : {"thinkingSection", "responseSection", "documentSection", "emptyState",
                             "editList", "decisionButtons"}) {
      line += flag(shown(name));
    }
    line += u" | "_s;
    // Apply Changes, the spinner and Cancel are read by whether they show; the other controls by
    // whether they are enabled.
    line += flag(!button(u"Apply Changes"_s)->isHidden());
    line += flag(button(u"Accept All"_s)->isEnabled());
    line += flag(view.findChild<QLineEdit*>(u"prompt"_s)->isEnabled());
    line += flag(part("send")->isEnabled());
    line += flag(!part("sendSpinner")->isHidden());
    line += flag(!button(u"Cancel"_s)->isHidden());
    // Reads the only checkbox the view is searched for, the screenshot option.
    line += flag(view.findChild<QCheckBox*>()->isEnabled());
    return line;
  }

  // A second tab over the same model, in a developer window as the inspector shows it, light
  // and dark, for a person to look at.
  void saveLightAndDark(const QString& name) {
    std::unique_ptr<QWidget> window(
        makeDeveloperWindow(new LLMRedlineView(model), u"LLM Redline"_s, QSize(700, 760)));
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    test::saveInBothAppearances(*window, name);
  }

  // Declared before the view, which takes the model, so the model is built first and destroyed
  // after the view.
  AttributedStringDebugViewModel model{backend, screenshots};
  LLMRedlineView view{model};
  Log::Capture log;
};

// What the tab shows and allows in each state of the model.
TEST_F(LLMRedlineViewTest, FollowsTheModelsState) {
  // sections: thinking response document empty list buttons; controls: apply acceptAll
  // prompt send spinner cancel screenshot
  EXPECT_EQ(snapshot(), u"(none) | 000100 | 0100001"_s) << "no text";
  // There is no redline document until a text is captured.
  EXPECT_EQ(model.currentRedlineDocument(), std::nullopt);

  capture();
  EXPECT_EQ(snapshot(), u"(none) | 001000 | 0110001"_s) << "text, no prompt";
  // The prompt is filled by real key presses, including a backspace, so the value must reach the
  // model through the field's editing.
  view.findChild<QLineEdit*>(u"prompt"_s)->setText(u"x"_s);
  QTest::keyClick(view.findChild<QLineEdit*>(u"prompt"_s), Qt::Key_Backspace);
  QTest::keyClicks(view.findChild<QLineEdit*>(u"prompt"_s), u"Edit"_s);
  EXPECT_EQ(model.userPrompt(), u"Edit"_s);
  EXPECT_EQ(snapshot(), u"(none) | 001000 | 0111001"_s) << "text and a prompt";
  EXPECT_EQ(view.findChild<AttributedTextView*>(u"redline"_s)->toPlainText(), kText);

  // Held before chunk 1: the thinking delta arrives but the edits and done wait, so the model
  // stays streaming for the snapshot.
  scriptStream(standIn,
               {sse("thinking", {{"delta", "Reading"}}), editsEvent(oneReplace()), sse("done", {})},
               1);
  QTest::keyClick(view.findChild<QLineEdit*>(u"prompt"_s), Qt::Key_Return);
  // Waits for the thinking text rather than for the send, so the view has received the first event
  // before it is read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentThinking().has_value(); }, 20000));
  EXPECT_EQ(snapshot(), u"Thinking... | 101000 | 0000110"_s) << "streaming";

  // Lets the edits and done through, so the turn moves to review.
  standIn.releaseHeld();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return model.currentChatState() == ChatState::reviewing; }, 20000));
  EXPECT_EQ(snapshot(), u"Review Edits | 001011 | 0110001"_s) << "reviewing";
  // The title counts the edits: one scripted replace gives "(1)".
  EXPECT_EQ(view.findChild<QLabel*>(u"editListTitle"_s)->text(), u"Edit Details (1)"_s);
  EXPECT_FALSE(view.findChild<QLineEdit*>(u"prompt"_s)->text().isEmpty() && model.canSendMessage());
  saveLightAndDark(u"llm-redline-reviewing"_s);

  // Deciding every edit shows Apply Changes (the leading 1) and changes the badge.
  QTest::mouseClick(button(u"Accept All"_s), Qt::LeftButton);
  EXPECT_EQ(snapshot(), u"Ready to Apply | 001011 | 1110001"_s) << "reviewed";
  saveLightAndDark(u"llm-redline-reviewed"_s);
  // Applying returns the tab to the captured-text state, now over the edited text.
  QTest::mouseClick(button(u"Apply Changes"_s), Qt::LeftButton);
  EXPECT_EQ(snapshot(), u"(none) | 001000 | 0110001"_s) << "applied";
  EXPECT_EQ(view.findChild<AttributedTextView*>(u"redline"_s)->toPlainText(),
            u"First line.\nLast line."_s);
}

// A row's icon steps its edit: pending → accepted → rejected → pending; after the third step
// the badge stays "Ready to Apply" but Apply Changes goes until the edit is decided again.
TEST_F(LLMRedlineViewTest, ARowsIconCyclesTheDecision) {
  reachReview();
  // The row's icon name is kept in its "symbol" property, so the decision is read from there.
  const auto symbol = [this] {
    return view.rows().at(0)->toggleButton().property("symbol").toString();
  };
  const auto click = [this] {
    QTest::mouseClick(&view.rows().at(0)->toggleButton(), Qt::LeftButton);
    // Runs the deletions the click queued, so rows().at(0) is looked up after they are done.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  ASSERT_EQ(view.rows().size(), 1);
  EXPECT_EQ(symbol(), u"questionmark.circle"_s);
  click();
  EXPECT_EQ(symbol(), u"checkmark.circle.fill"_s);
  EXPECT_EQ(badgeText(), u"Ready to Apply"_s);
  EXPECT_FALSE(button(u"Apply Changes"_s)->isHidden());
  click();
  EXPECT_EQ(symbol(), u"xmark.circle.fill"_s);
  EXPECT_EQ(badgeText(), u"Ready to Apply"_s);
  EXPECT_FALSE(button(u"Apply Changes"_s)->isHidden());
  // The third step returns to pending. The badge still reads "Ready to Apply", but Apply Changes
  // is hidden again and the model's edit is pending.
  click();
  EXPECT_EQ(symbol(), u"questionmark.circle"_s);
  EXPECT_EQ(badgeText(), u"Ready to Apply"_s);
  EXPECT_TRUE(button(u"Apply Changes"_s)->isHidden());
  EXPECT_TRUE(model.currentRedlineDocument()->edits[0].pending());
}

// Return and Ctrl+Return send only when sending is allowed: not while a turn streams.
TEST_F(LLMRedlineViewTest, KeysSendOnlyWhenSendingIsAllowed) {
  capture();
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  auto* prompt = view.findChild<QLineEdit*>(u"prompt"_s);
  prompt->setFocus();
  // With no prompt, neither Return nor Ctrl+Return starts a turn. runQueued lets any queued send
  // run before the state is checked.
  QTest::keyClick(prompt, Qt::Key_Return);
  QTest::keyClick(prompt, Qt::Key_Return, Qt::ControlModifier);
  test::runQueued();
  EXPECT_EQ(model.currentChatState(), ChatState::idle) << "no prompt: nothing sent";

  // Held after the thinking chunk, so the turn stays streaming while keys are tried.
  scriptStream(standIn, {sse("thinking", {{"delta", "t"}}), sse("done", {})}, 1);
  QTest::keyClicks(prompt, u"Go"_s);
  QTest::keyClick(prompt, Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.isStreaming(); }, 5000));
  // Kept so that a second send would show up as a different stream.
  const auto first = model.currentStream();
  // While streaming: the field is disabled; a prompt typed into the model is not sent by keys.
  model.setUserPrompt(u"Again"_s);
  // Ctrl+Return on the view and Return on the disabled field must both be ignored, even though the
  // model now holds a prompt.
  QTest::keyClick(&view, Qt::Key_Return, Qt::ControlModifier);
  QTest::keyClick(prompt, Qt::Key_Return);
  test::runQueued();
  EXPECT_EQ(model.currentStream(), first);
  // The prompt is not taken by a send, so it stays as set.
  EXPECT_EQ(model.userPrompt(), u"Again"_s);
  standIn.releaseHeld();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isStreaming(); }, 20000));
  // Only the "Go" turn was sent.
  ASSERT_EQ(model.messages().size(), 1);
  EXPECT_EQ(model.messages()[0].userPrompt, u"Go"_s);
}

// A row shows "From:" and "To:" only for the texts its edit has, and its range.
TEST_F(LLMRedlineViewTest, RowsShowTheTextsTheirEditHas) {
  // Each case leaves out one of the texts: both texts, only the replacement, only the original.
  struct Case {
    std::optional<QString> from;
    std::optional<QString> to;
  };
  const Case cases[] = {{u"old"_s, u"new"_s}, {std::nullopt, u"new"_s}, {u"old"_s, std::nullopt}};
  for (const Case& c : cases) {
    TextEdit edit;
    edit.type = EditType::replace;
    // Location 12 with length 5 shows as "[12:5]".
    edit.range = {12, 5};
    edit.originalText = c.from;
    edit.replacementText = c.to;
    LLMEditRowView row(edit, {});
    const auto* from = row.findChild<QLabel*>(u"from"_s);
    const auto* to = row.findChild<QLabel*>(u"to"_s);
    // A label exists only for a text the edit has; a missing text gives no empty label.
    EXPECT_EQ(from != nullptr, c.from.has_value());
    EXPECT_EQ(to != nullptr, c.to.has_value());
    if (from) {
      EXPECT_EQ(from->text(), *c.from);
    }
    if (to) {
      EXPECT_EQ(to->text(), *c.to);
    }
    EXPECT_EQ(row.findChild<QLabel*>(u"range"_s)->text(), u"[12:5]"_s);
    EXPECT_EQ(row.findChild<QLabel*>(u"kindText"_s)->text(), u"Replace"_s);
  }
  // Remove is red and insert is green, with no symbol; an undecided edit gets grey.
  EXPECT_EQ(kindBadge(EditType::remove), (EditBadge{u"Remove"_s, {}, PaletteColor::systemRed}));
  EXPECT_EQ(kindBadge(EditType::insert), (EditBadge{u"Insert"_s, {}, PaletteColor::systemGreen}));
  EXPECT_EQ(decisionBadge(std::nullopt).colour, PaletteColor::systemGray);
}

}  // namespace
}  // namespace velto
