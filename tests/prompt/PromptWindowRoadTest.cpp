// The assembled prompt window driven as a user drives it, over the simulated desktop: keys go to
// whatever has the keyboard focus in the active window, clicks to the widget under the pointer.
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QTest>
#include <QTextEdit>

#include "Artifacts.h"
#include "PromptWindowFixture.h"
#include "TestSupport.h"
#include "prompt/BannerButton.h"
#include "prompt/BannerView.h"
#include "prompt/CurrentStreamingMessageView.h"
#include "prompt/EditReviewWindow.h"
#include "prompt/ErrorBadgeView.h"
#include "prompt/InputRedlineView.h"
#include "prompt/InputView.h"
#include "prompt/MessageListView.h"
#include "prompt/PulsingDotsIndicator.h"
#include "prompt/TextInputSection.h"
#include "prompt/TranscriptModel.h"
#include "ui/ArcSpinner.h"
#include "ui/FloatingWindow.h"
#include "ui/Palette.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

class PromptWindowRoadTest : public test::PromptWindowFixture {
 protected:
  // The hot key over a Mousepad field, up to the prompt window being the active one.
  void open(const QString& text = u"teh cat sat\nsecond line wrold"_s) {
    field = &desktop.open(u"Mousepad"_s, AttributedText(text), 0);
    ASSERT_NO_FATAL_FAILURE(hotKey());
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
    settle();
  }

  void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      clock.runPending();
    }
  }

  // Where the user's keys go: the focus widget of the active window, else that window.
  static QWidget* keyTarget() {
    if (QWidget* focused = QApplication::focusWidget()) return focused;
    return QApplication::activeWindow();
  }
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = keyTarget();
    ASSERT_TRUE(target) << "no window has the keys";
    QTest::keyClick(target, key, modifiers);
    settle();
  }
  void type(const QString& text) {
    QWidget* target = keyTarget();
    ASSERT_TRUE(target) << "no window has the keys";
    QTest::keyClicks(target, text);
    settle();
  }

  InputView& view() { return *controller->inputView(); }
  QString prompt() { return view().model().prompt(); }
  std::shared_ptr<ChatViewModel> session() { return controller->chatViewModel(); }

  void submit(const QString& text) {
    ASSERT_NO_FATAL_FAILURE(type(text));
    ASSERT_EQ(prompt(), text);
    ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Return));
  }
  bool settledAfterRequest() {
    const auto current = session();
    const bool ended = QTest::qWaitFor(
        [&] {
          clock.runPending();
          const ChatState state = current->currentChatState();
          return state != ChatState::composing && state != ChatState::thinking;
        },
        10000);
    settle();
    return ended;
  }

  // A response replacing the first and the second block, taken into review with the panel up.
  void reviewTwoEdits() {
    QJsonArray edits;
    for (const auto& [block, text] :
         {std::pair{1, "The cat sat"}, std::pair{2, "second line world"}}) {
      QJsonObject edit;
      edit.insert("operation", "replace");
      edit.insert("id", QStringLiteral("<<id:%1>>").arg(block));
      edit.insert("text", text);
      edit.insert("reason", "Better.");
      edits.append(edit);
    }
    QJsonObject body;
    body.insert("edits", edits);
    script({sse("message", {{"delta", "Two fixes."}}), sse("edits", body), sse("done", {})});
    ASSERT_NO_FATAL_FAILURE(submit(u"Fix it"_s));
    ASSERT_TRUE(settledAfterRequest());
    ASSERT_EQ(session()->currentChatState(), ChatState::reviewing);
    ASSERT_TRUE(review->window());
    ASSERT_TRUE(QTest::qWaitFor([&] { return review->window()->isActiveWindow(); }, 5000));
  }

  // A left click on the middle of a text the preview shows.
  void clickPreviewText(const QString& text) {
    QTextEdit* shown = view().preview()->textView();
    const QTextCursor found = shown->document()->find(text);
    ASSERT_FALSE(found.isNull()) << text.toStdString() << " in "
                                 << shown->document()->toPlainText().toStdString();
    QTextCursor middle(shown->document());
    middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, shown->cursorRect(middle).center());
    settle();
  }

  template <class W>
  static bool anyVisible(QWidget& root) {
    const auto found = root.findChildren<W*>();
    return std::any_of(found.begin(), found.end(),
                       [](W* w) { return w->isVisibleTo(w->window()) && w->isVisible(); });
  }

  SimTextField* field = nullptr;
};

// After Ctrl+R the keyboard is Velto's again, where it was: the prompt editor takes the typing,
// and the field is only read.
TEST_F(PromptWindowRoadTest, AfterARefreshTheTypingGoesOnInThePrompt) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_NO_FATAL_FAILURE(type(u"short"_s));
  field->text = AttributedText(u"a new text"_s);
  const qsizetype activationsBefore = desktop.activations.size();
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_R, Qt::ControlModifier));
  ASSERT_TRUE(QTest::qWaitFor([&] { return session()->lastRefreshInfo().has_value(); }, 10000))
      << "the refresh read the field";
  settle();
  EXPECT_EQ(session()->currentDocument().text(), u"a new text"_s);
  ASSERT_GT(desktop.activations.size(), activationsBefore);
  EXPECT_EQ(desktop.activations.last(), controller->window()->winId())
      << "the prompt window is activated again after the capture, as after Apply";
  EXPECT_EQ(QApplication::focusWidget(), view().textInput());
  ASSERT_NO_FATAL_FAILURE(type(u"er"_s));
  EXPECT_EQ(prompt(), u"shorter"_s);
  EXPECT_EQ(field->text.text(), u"a new text"_s) << "the field is unchanged";
}

// A click on an edit in the preview during a review makes it the edit the review keys act on:
// Space accepts it, Up and Down move, Backspace undoes, and nothing is typed into the prompt.
TEST_F(PromptWindowRoadTest, AClickOnAnEditLeavesTheReviewKeysOnTheReview) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_NO_FATAL_FAILURE(reviewTwoEdits());
  ASSERT_NO_FATAL_FAILURE(clickPreviewText(u"world"_s));
  ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()))
      << "the click brings the window forward";
  EXPECT_EQ(session()->currentEditIndex(), 1);

  const auto decision = [&](qsizetype i) {
    return session()->currentRedlineDocument()->edits[i].isAccepted;
  };
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Space));
  EXPECT_EQ(decision(1), true) << "Space accepts the clicked edit";
  EXPECT_EQ(prompt(), QString()) << "nothing typed into the prompt";
  EXPECT_EQ(session()->currentEditIndex(), 0) << "on to the edit still pending";
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Down));
  EXPECT_EQ(session()->currentEditIndex(), 1);
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Backspace));
  EXPECT_FALSE(decision(1).has_value()) << "Backspace undoes the decision";
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Up));
  EXPECT_EQ(session()->currentEditIndex(), 0);
  EXPECT_EQ(prompt(), QString());

  // A click into the prompt editor gives the keys back to it (the window manager activates the
  // clicked window; the panel came forward with each decision).
  controller->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
  QTest::mouseClick(view().textInput()->viewport(), Qt::LeftButton);
  settle();
  ASSERT_NO_FATAL_FAILURE(type(u"more"_s));
  EXPECT_EQ(prompt(), u"more"_s);
  EXPECT_EQ(session()->currentEditIndex(), 0);
}

// Collapsing the document in review takes the panel out of sight with its review; expanding it
// brings the panel back with the keys.
TEST_F(PromptWindowRoadTest, TheDocumentsFoldTakesThePanelOutAndBack) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_NO_FATAL_FAILURE(reviewTwoEdits());
  EditReviewWindow* panel = review->window();
  view().model().setDocumentExpandedState(false);
  settle();
  EXPECT_FALSE(panel->isVisible());
  EXPECT_TRUE(review->viewModel()) << "out of sight, still in use";
  view().model().setDocumentExpandedState(true);
  settle();
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(QTest::qWaitForWindowActive(panel));
  QTest::keyClick(panel, Qt::Key_Space);
  settle();
  EXPECT_EQ(session()->currentRedlineDocument()->edits[0].isAccepted, true);
}

// A request that fails (the server's 500, a stream with only done, a context over the limit)
// ends the working state, shows its error with Retry and hands the prompt back; Retry sends the
// prompt as it then stands.
TEST_F(PromptWindowRoadTest, AFailedRequestGivesThePromptBackWithRetry) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool reachesServer;
  };
  const Case cases[] = {
      {"server error",
       [this] {
         standIn.scriptNext("POST", "/api/v1/stream",
                            {.status = 500, .body = R"({"error":{"message":"boom"}})"});
       },
       true},
      {"only done", [this] { script({sse("done", {})}); }, true},
      {"context over the limit",
       [this] { session()->setInitialDocument(AttributedText(QString(60000, u'x'))); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(open());
    c.arrange();
    const size_t before = requestsTo("POST", "/api/v1/stream");
    ASSERT_NO_FATAL_FAILURE(submit(u"Shorter"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session()->currentError().has_value(); }, 10000));
    ASSERT_TRUE(settledAfterRequest()) << "the request no longer counts as running";
    EXPECT_EQ(requestsTo("POST", "/api/v1/stream") - before, c.reachesServer ? 1u : 0u);

    EXPECT_EQ(session()->currentChatState(), ChatState::idle);
    const auto live = liveEntry(TranscriptSnapshot::of(*session()));
    ASSERT_TRUE(live) << "the failed request stays in the transcript";
    EXPECT_TRUE(live->error);
    EXPECT_FALSE(live->showsThinkingRow) << "no thinking dots";
    EXPECT_FALSE(anyVisible<ThinkingIndicator>(view()));
    EXPECT_FALSE(anyVisible<ui::ArcSpinner>(view())) << "no spinner in the banner";
    EXPECT_TRUE(view().textInput()->isEnabled());
    EXPECT_EQ(view().textInput()->placeholderText(), TextInputSection::kPlaceholder);
    EXPECT_EQ(prompt(), u"Shorter"_s) << "the prompt is back in the editor";
    EXPECT_EQ(QApplication::focusWidget(), view().textInput());
    CurrentStreamingMessageView* entry = view().messageList()->liveEntry();
    ASSERT_TRUE(entry);
    const auto badges = entry->findChildren<ErrorBadgeView*>();
    ASSERT_EQ(badges.size(), 1);
    EXPECT_TRUE(badges.first()->isVisible());

    if (c.reachesServer) {
      const QString file =
          u"prompt-window-failed-"_s + QString::fromLatin1(c.name).replace(u' ', u'-');
      for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        ui::Palette::setCurrent(appearance);
        settle();
        EXPECT_TRUE(
            test::saveArtifact(controller->window()->grab().toImage(),
                               file + (appearance == Appearance::dark ? u"-dark"_s : u"-light"_s)));
      }
      ui::Palette::setCurrent(Appearance::light);
      // Retry sends what the editor holds now.
      ASSERT_NO_FATAL_FAILURE(type(u" please"_s));
      script(replacing(1, "The cat sat"));
      badges.first()->retryButton()->click();
      ASSERT_TRUE(settledAfterRequest());
      EXPECT_EQ(requestsTo("POST", "/api/v1/stream") - before, 2u);
      EXPECT_EQ(session()->currentUserPrompt(), u"Shorter please"_s);
      EXPECT_EQ(session()->currentChatState(), ChatState::reviewing);
      EXPECT_FALSE(session()->currentError());
    }
  }
}

// After an answer without edits, and after a click on a banner button, the typing goes on in the
// prompt.
TEST_F(PromptWindowRoadTest, ThePromptKeepsTheKeysWhenNothingElseNeedsThem) {
  ASSERT_NO_FATAL_FAILURE(open());
  script({sse("message", {{"delta", "Looks fine to me."}}), sse("done", {})});
  ASSERT_NO_FATAL_FAILURE(submit(u"Check it"_s));
  ASSERT_TRUE(settledAfterRequest());
  ASSERT_EQ(session()->currentChatState(), ChatState::idle);
  EXPECT_FALSE(session()->currentError());
  EXPECT_EQ(QApplication::focusWidget(), view().textInput());
  ASSERT_NO_FATAL_FAILURE(type(u"thanks"_s));
  EXPECT_EQ(prompt(), u"thanks"_s);

  // Refresh, the banner's button in this state.
  const QList<BannerButton*> buttons = view().banner()->buttons();
  ASSERT_FALSE(buttons.isEmpty());
  QTest::mouseClick(buttons.first(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return session()->lastRefreshInfo().has_value(); }, 10000));
  settle();
  ASSERT_NO_FATAL_FAILURE(type(u" again"_s));
  EXPECT_EQ(prompt(), u"thanks again"_s);
}

// An answer with neither edits nor text is a failure: its error shows, with Retry.
TEST_F(PromptWindowRoadTest, AnEmptyAnswerShowsItsError) {
  ASSERT_NO_FATAL_FAILURE(open());
  script({sse("thinking", {{"delta", ""}}), sse("done", {})});
  ASSERT_NO_FATAL_FAILURE(submit(u"Check it"_s));
  ASSERT_TRUE(settledAfterRequest());
  ASSERT_EQ(session()->currentChatState(), ChatState::idle);
  EXPECT_EQ(session()->currentError(), u"No response received. Please try again."_s);
  CurrentStreamingMessageView* entry = view().messageList()->liveEntry();
  ASSERT_TRUE(entry);
  ASSERT_TRUE(entry->isVisible());
  const auto badges = entry->findChildren<ErrorBadgeView*>();
  ASSERT_EQ(badges.size(), 1);
  EXPECT_TRUE(badges.first()->isVisible());
  EXPECT_EQ(prompt(), u"Check it"_s);
  ASSERT_NO_FATAL_FAILURE(type(u"!"_s));
  EXPECT_EQ(prompt(), u"Check it!"_s);
}

}  // namespace
}  // namespace velto
