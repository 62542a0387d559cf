// The assembled prompt window driven as a user drives it, over the simulated desktop: keys go to
// whatever has the keyboard focus in the active window, clicks to the widget under the pointer.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "Artifacts.h"
#include "PromptWindowFixture.h"
#include "TestSupport.h"
#include "TranscriptTestSupport.h"
#include "capture/CaptureError.h"
#include "pickers/TreePickerModel.h"
#include "pickers_ui/TreeView.h"
#include "prompt/input/AdditionalInfoRow.h"
#include "prompt/input/PickerPopover.h"
#include "prompt/input/TextInputSection.h"
#include "prompt/review/EditReviewViewModel.h"
#include "prompt/review/EditReviewWindow.h"
#include "prompt/review/InputRedlineView.h"
#include "prompt/transcript/BannerView.h"
#include "prompt/transcript/CurrentStreamingMessageView.h"
#include "prompt/transcript/ErrorBadgeView.h"
#include "prompt/transcript/MessageListView.h"
#include "prompt/transcript/MessageView.h"
#include "prompt/transcript/ThinkingTokensInnerView.h"
#include "prompt/transcript/TranscriptModel.h"
#include "prompt/transcript/UserPromptView.h"
#include "prompt/window/InputView.h"
#include "prompt/window/LogLines.h"
#include "prompt/window/PromptFlow.h"
#include "service/LogLines.h"
#include "ui/Button.h"
#include "ui/FloatingWindow.h"
#include "ui/Palette.h"
#include "ui/Spinner.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

// The height the thinking lines take at the list's width, with the margins above and below them
// (the last block's rectangle holds the one below).
int linesHeight(QPlainTextEdit& lines) {
  QTextDocument* document = lines.document();
  qreal height = document->documentMargin();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    height += document->documentLayout()->blockBoundingRect(block).height();
  }
  return int(std::ceil(height));
}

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

  // The prompt window as it is, drawn light and dark ("<name>-light", "<name>-dark"), left light.
  void saveWindowBothAppearances(const QString& name) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
      ui::Palette::setCurrent(appearance);
      settle();
      EXPECT_TRUE(
          test::saveArtifact(controller->window()->grab().toImage(),
                             name + (appearance == Appearance::dark ? u"-dark"_s : u"-light"_s)));
    }
    ui::Palette::setCurrent(Appearance::light);
  }

  // Where the user's keys go: an open popup's focus widget, else the popup; the focus widget of
  // the active window, else that window.
  static QWidget* keyTarget() {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      return popup->focusWidget() ? popup->focusWidget() : popup;
    }
    if (QWidget* focused = QApplication::focusWidget()) return focused;
    return QApplication::activeWindow();
  }
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = keyTarget();
    ASSERT_TRUE(target) << "no window has the keys";
    QTest::keyClick(target, key, modifiers);
    settle();
  }
  // A held key's repeat, where the user's keys go.
  void pressHeld(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = keyTarget();
    ASSERT_TRUE(target) << "no window has the keys";
    QTest::simulateEvent(target, true, key, modifiers, QString(), true);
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
  // Space accepts the only edit in the review panel and Ctrl+Return applies it, until the
  // write-back of the first version has landed.
  void acceptTheEditAndApply() {
    ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Space));
    ASSERT_TRUE(session()->canApply());
    ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Return, Qt::ControlModifier));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const auto& versions = session()->documentVersions();
          return versions.size() == 1 && versions[0].writeBack == WriteBackStatus::written;
        },
        10000));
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
  static bool anyVisible(QWidget& root, const QString& name = {}) {
    const auto found = root.findChildren<W*>(name);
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

// A refresh tells as many words as the banner then counts: both split at any white space, so a
// line break parts two words as a blank does.
TEST_F(PromptWindowRoadTest, TheRefreshBadgeAndTheBannerCountTheSameWords) {
  const test::EnglishLocale english;
  ASSERT_NO_FATAL_FAILURE(open());
  field->text = AttributedText(u"one\ntwo three\tfour\r\nfive"_s);
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_R, Qt::ControlModifier));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view().refreshBadge() != nullptr; }, 10000));
  settle();
  EXPECT_EQ(view().refreshBadge()->text(), u"5 words from Mousepad refreshed"_s);
  EXPECT_TRUE(view().banner()->statusText().startsWith(u"Mousepad · 5 words · "_s))
      << view().banner()->statusText().toStdString();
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

// A request that fails (the server's 500, a stream with only done, an error event) ends the
// working state, shows its error with Retry and hands the prompt back; Retry sends the prompt as
// it then stands.
TEST_F(PromptWindowRoadTest, AFailedRequestGivesThePromptBackWithRetry) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool reachesServer;
    std::optional<QString> error = std::nullopt;
    std::optional<QString> message = std::nullopt;   // the text of the answer that stays shown
    std::optional<QString> thinking = std::nullopt;  // the thinking that stays shown
  };
  const Case cases[] = {
      {"server error",
       [this] {
         standIn.scriptNext("POST", "/api/v1/stream",
                            {.status = 500, .body = R"({"error":{"message":"boom"}})"});
       },
       true},
      {"only done", [this] { script({sse("done", {})}); }, true},
      // What the backend sends after its error event is no part of the answer.
      {"error event after a delta",
       [this] {
         script({sse("message", {{"delta", "Half an"}}),
                 sse("error", {{"message", "The model is overloaded"}}),
                 sse("message", {{"delta", " answer"}}), sse("done", {})});
       },
       true, u"The model is overloaded"_s, u"Half an"_s},
      // The thinking that came before stays readable, its dots stopped: nothing runs now.
      {"error event after thinking",
       [this] {
         script({sse("thinking", {{"delta", "Reading the text."}}),
                 sse("error", {{"message", "The model is overloaded"}})});
       },
       true, u"The model is overloaded"_s, std::nullopt, u"Reading the text."_s},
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
    if (c.error) {
      EXPECT_EQ(session()->currentError(), *c.error);
    }
    EXPECT_EQ(live->message, c.message);
    EXPECT_EQ(live->thinking, c.thinking);
    EXPECT_FALSE(live->showsThinkingRow) << "no thinking dots";
    EXPECT_FALSE(anyVisible<ui::Spinner>(view(), u"thinkingDots"_s))
        << "nothing says Velto is still thinking";
    EXPECT_FALSE(anyVisible<ui::Spinner>(view())) << "no spinner in the banner";
    EXPECT_TRUE(view().textInput()->isEnabled());
    EXPECT_EQ(view().textInput()->placeholderText(), TextInputSection::kPlaceholder);
    EXPECT_EQ(prompt(), u"Shorter"_s) << "the prompt is back in the editor";
    EXPECT_EQ(QApplication::focusWidget(), view().textInput());
    CurrentStreamingMessageView* entry = view().messageList()->liveEntry();
    ASSERT_TRUE(entry);
    const auto badges = entry->findChildren<ErrorBadgeView*>();
    ASSERT_EQ(badges.size(), 1);
    EXPECT_TRUE(badges.first()->isVisible());
    EXPECT_TRUE(badges.first()->retryButton()->isVisible());
    if (c.thinking) {
      ASSERT_TRUE(entry->thinkingView());
      QPlainTextEdit* lines = entry->thinkingView()->lineList();
      ASSERT_TRUE(lines && lines->isVisible());
      EXPECT_EQ(lines->viewport()->height(), linesHeight(*lines)) << "the box fits its lines";
    }
    if (c.message) {
      EXPECT_TRUE(entry->messageLabel()->isVisible());
      EXPECT_EQ(entry->messageLabel()->text(), *c.message);
    }

    if (c.reachesServer) {
      const QString file =
          u"prompt-window-failed-"_s + QString::fromLatin1(c.name).replace(u' ', u'-');
      saveWindowBothAppearances(file);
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

// A refusal that a second try cannot change (the month's limit, a document longer than a request
// may carry) shows no Retry and says what the user can do; the too-long one tells the document's
// length and the longest document that fits beside Velto's line markers. The prompt comes back
// to the editor all the same.
TEST_F(PromptWindowRoadTest, ARefusalThatRetryCannotChangeHasNoRetryAndSaysWhatToDo) {
  const test::EnglishLocale english;
  // 1,000 lines of 51 characters: 51,999 with their line breaks. Each line goes out behind its
  // marker "<<id:N>> " (8 characters and N's digits: 10,893 in all), the last one with a line
  // break of its own: 62,893 characters, so 39,106 fit.
  QStringList lines;
  for (int i = 0; i < 1000; ++i)
    lines.append(QString(51, QChar(u'a' + i % 26)));
  struct Case {
    const char* name;
    QString document;
    std::function<void()> arrange;
    bool reachesServer;
    QString error;
  };
  const Case cases[] = {
      {"one long line", QString(60000, u'x'), [] {}, false,
       u"This document is too long for Velto: it has 60,000 characters, and the longest that fits "
       "is 49,990 (the limit of 50,000 less Velto's line markers). Shorten it, then press Ctrl+R "
       "to read it again."_s},
      {"many lines", lines.join(u'\n'), [] {}, false,
       u"This document is too long for Velto: it has 51,999 characters, and the longest that fits "
       "is 39,106 (the limit of 50,000 less Velto's line markers). Shorten it, then press Ctrl+R "
       "to read it again."_s},
      // Short lines whose markers alone pass the limit: no length could fit.
      {"markers over the limit", QString(u"a\n"_s).repeated(9999) + u"a"_s, [] {}, false,
       u"This document is too long for Velto: it has 19,999 characters on 10,000 lines, and with "
       "Velto's line markers it passes the limit of 50,000 characters. Shorten it, then press "
       "Ctrl+R to read it again."_s},
      {"monthly limit", u"teh cat sat\nsecond line wrold"_s,
       [this] {
         standIn.setUsage(standin::StandIn::kTestUserId,
                          {.remaining = 0, .quota = 100, .currentUsage = 100});
       },
       true,
       u"Monthly usage limit exceeded: this month's prompts are used up. Velto can send prompts "
       "again next month; the workspace shows your usage."_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(open(c.document));
    c.arrange();
    const size_t before = requestsTo("POST", "/api/v1/stream");
    ASSERT_NO_FATAL_FAILURE(submit(u"Shorter"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session()->currentError().has_value(); }, 10000));
    ASSERT_TRUE(settledAfterRequest());
    EXPECT_EQ(requestsTo("POST", "/api/v1/stream") - before, c.reachesServer ? 1u : 0u);
    EXPECT_EQ(session()->currentError(), c.error);
    EXPECT_FALSE(session()->currentErrorRetryable());
    EXPECT_EQ(prompt(), u"Shorter"_s) << "the prompt is back in the editor";
    CurrentStreamingMessageView* entry = view().messageList()->liveEntry();
    ASSERT_TRUE(entry);
    ErrorBadgeView* badge = entry->errorBadge();
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->errorMessage(), c.error) << "shown whole";
    EXPECT_FALSE(badge->retryButton()->isVisible()) << "no Retry that would fail the same way";

    const QString file =
        u"prompt-window-refused-"_s + QString::fromLatin1(c.name).replace(u' ', u'-');
    saveWindowBothAppearances(file);
  }
}

// At the month's limit every send of the prompt is refused: the prompt stays in the editor, the
// refusal stays in the transcript, and the bar over the prompt says for a while that it was not
// sent, again at the next send, so Return never seems to do nothing.
TEST_F(PromptWindowRoadTest, ARefusedPromptIsToldNotSentAtEachSend) {
  ASSERT_NO_FATAL_FAILURE(open());
  standIn.setUsage(standin::StandIn::kTestUserId,
                   {.remaining = 0, .quota = 100, .currentUsage = 100});
  const QString notSent = u"Not sent · This month's prompts are used up"_s;
  const size_t before = requestsTo("POST", "/api/v1/stream");
  for (size_t send = 1; send <= 2; ++send) {
    SCOPED_TRACE(send);
    if (send == 1) {
      ASSERT_NO_FATAL_FAILURE(submit(u"Shorter"_s));
    } else {
      ASSERT_EQ(QApplication::focusWidget(), view().textInput());
      ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Return));
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return requestsTo("POST", "/api/v1/stream") - before == send; }, 10000));
    ASSERT_TRUE(settledAfterRequest());
    EXPECT_EQ(session()->currentError(), ResponseAssembler::kUsageLimitReached);
    EXPECT_EQ(prompt(), u"Shorter"_s) << "the prompt stays in the editor";
    EXPECT_EQ(view().banner()->noticeText(), notSent);
    ErrorBadgeView* badge = view().messageList()->liveEntry()->errorBadge();
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->errorMessage(), ResponseAssembler::kUsageLimitReached);
    if (send == 1) saveWindowBothAppearances(u"prompt-window-not-sent"_s);

    // The note goes after a while; the refusal stays.
    clock.advance(PromptFlow::kNoteDuration);
    settle();
    EXPECT_EQ(view().banner()->noticeText(), QString());
    EXPECT_TRUE(badge->isVisible());
  }
}

// A refusal of the document itself (too long) goes once Ctrl+R has read a changed document, and
// the prompt can go out; read unchanged, the document keeps it. A refusal that is not the
// document's (the month's limit) stays whatever the document.
TEST_F(PromptWindowRoadTest, ARefusalOfTheDocumentGoesWhenTheDocumentChanges) {
  const test::EnglishLocale english;
  const struct {
    const char* name;
    QString document;
    bool usedUp;
    bool goes;
  } cases[] = {
      {"too long", QString(60000, u'x'), false, true},
      {"monthly limit", u"teh cat sat\nsecond line wrold"_s, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(open(c.document));
    if (c.usedUp) {
      standIn.setUsage(standin::StandIn::kTestUserId,
                       {.remaining = 0, .quota = 100, .currentUsage = 100});
    }
    ASSERT_NO_FATAL_FAILURE(submit(u"Shorter"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session()->currentError().has_value(); }, 10000));
    ASSERT_TRUE(settledAfterRequest());
    const QString refusal = *session()->currentError();

    // Ctrl+R, up to the end of the refresh it starts.
    const auto refresh = [&] {
      PromptFlow* flow = controller->flow();
      QSignalSpy states(flow, &PromptFlow::stateChanged);
      ASSERT_NO_FATAL_FAILURE(press(Qt::Key_R, Qt::ControlModifier));
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            const bool began = std::any_of(states.cbegin(), states.cend(), [](const auto& args) {
              return args.at(0).template value<PromptFlow::State>() ==
                     PromptFlow::State::refreshing;
            });
            return began && flow->state() != PromptFlow::State::refreshing;
          },
          10000));
      settle();
    };
    ASSERT_NO_FATAL_FAILURE(refresh());
    EXPECT_EQ(session()->currentError(), refusal) << "the same document read again";

    field->text = AttributedText(u"The cat sat."_s);
    ASSERT_NO_FATAL_FAILURE(refresh());
    ASSERT_EQ(session()->currentDocument().text(), u"The cat sat."_s);
    EXPECT_EQ(prompt(), u"Shorter"_s);
    EXPECT_EQ(QApplication::focusWidget(), view().textInput());
    CurrentStreamingMessageView* entry = view().messageList()->liveEntry();
    const bool shown = entry && entry->isVisible() && entry->errorBadge() &&
                       entry->errorBadge()->isVisible() &&
                       entry->errorBadge()->errorMessage() == refusal;
    if (c.goes) {
      EXPECT_FALSE(session()->currentError());
      EXPECT_FALSE(shown) << "no refusal of a document no longer held";
      EXPECT_EQ(controller->flow()->state(), PromptFlow::State::idle);
      saveWindowBothAppearances(u"prompt-window-refusal-gone-after-refresh"_s);
      script(replacing(1, "The cat sat down."));
      ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Return));
      ASSERT_TRUE(settledAfterRequest());
      EXPECT_EQ(session()->currentChatState(), ChatState::reviewing);
    } else {
      EXPECT_EQ(session()->currentError(), refusal);
      EXPECT_TRUE(shown) << "the refusal still holds";
      saveWindowBothAppearances(u"prompt-window-refusal-kept-after-refresh"_s);
    }
  }
}

// A key that cannot act now says why where it was pressed, for a while, and nothing happens:
// in the review panel its footer says it in place of the key hints, in the prompt window the bar.
TEST_F(PromptWindowRoadTest, AKeyThatCannotActSaysWhy) {
  const test::EnglishLocale english;
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_NO_FATAL_FAILURE(reviewTwoEdits());
  const QString refreshWhy = u"Can't refresh during a review"_s;
  const QString applyWhy = u"Accept at least 1 suggestion to apply changes"_s;
  enum class Where { panel, editor };
  const struct {
    const char* name;
    Where where;
    Qt::Key key;
    QString why;
  } cases[] = {
      {"panel-ctrl-r", Where::panel, Qt::Key_R, refreshWhy},
      {"panel-ctrl-return", Where::panel, Qt::Key_Return, applyWhy},
      {"editor-ctrl-r", Where::editor, Qt::Key_R, refreshWhy},
      {"editor-ctrl-return", Where::editor, Qt::Key_Return, applyWhy},
  };
  const QString document = session()->currentDocument().text();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.where == Where::panel) {
      review->window()->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(review->window()));
    } else {
      controller->window()->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
      QTest::mouseClick(view().textInput()->viewport(), Qt::LeftButton);
      settle();
      ASSERT_EQ(QApplication::focusWidget(), view().textInput());
    }
    const auto noteInPanel = [&] {
      auto* note = review->window()->findChild<QLabel*>(u"note"_s);
      return note && note->isVisible() ? note->text() : QString();
    };
    auto* position = review->window()->findChild<QLabel*>(u"position"_s);
    ASSERT_TRUE(position);
    ASSERT_NO_FATAL_FAILURE(press(c.key, Qt::ControlModifier));

    EXPECT_EQ(session()->currentChatState(), ChatState::reviewing) << "nothing happened";
    EXPECT_TRUE(session()->documentVersions().isEmpty());
    EXPECT_EQ(session()->currentDocument().text(), document);
    EXPECT_EQ(field->text.text(), u"teh cat sat\nsecond line wrold"_s);
    if (c.where == Where::panel) {
      EXPECT_EQ(noteInPanel(), c.why);
      EXPECT_FALSE(position->isVisible()) << "the note stands in the footer's place";
      EXPECT_EQ(view().banner()->noticeText(), QString());
      for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        ui::Palette::setCurrent(appearance);
        settle();
        EXPECT_TRUE(
            test::saveArtifact(review->window()->grab().toImage(),
                               u"review-panel-why-"_s + QString::fromLatin1(c.name) +
                                   (appearance == Appearance::dark ? u"-dark"_s : u"-light"_s)));
      }
      ui::Palette::setCurrent(Appearance::light);
    } else {
      EXPECT_EQ(view().banner()->noticeText(), c.why);
      EXPECT_EQ(noteInPanel(), QString());
      saveWindowBothAppearances(u"prompt-window-why-"_s + QString::fromLatin1(c.name));
    }

    clock.advance(PromptFlow::kNoteDuration);
    settle();
    EXPECT_EQ(noteInPanel(), QString()) << "the note goes after a while";
    EXPECT_EQ(view().banner()->noticeText(), QString());
    EXPECT_TRUE(position->isVisible());
  }
}

// After Retry the prompt's bubble still says "Screenshot", as the screenshot still goes with the
// request; and a failure that Retry can change keeps its Retry.
TEST_F(PromptWindowRoadTest, ARetriedPromptKeepsItsScreenshotTag) {
  field = &desktop.open(u"Mousepad"_s, AttributedText(u"teh cat sat"_s), 0);
  ASSERT_NO_FATAL_FAILURE(hotKey(true));
  ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
  settle();
  ASSERT_TRUE(view().model().isScreenshotIncluded());

  const auto lastBody = [&] {
    std::string body;
    for (const auto& request : standIn.requests()) {
      if (request.method == "POST" && request.path == "/api/v1/stream") body = request.body;
    }
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
  };
  const auto shownTag = [&] {
    CurrentStreamingMessageView* entry = view().messageList()->liveEntry();
    return entry ? entry->promptView()->additionalInfo() : u"(no entry)"_s;
  };
  standIn.scriptNext("POST", "/api/v1/stream",
                     {.status = 500, .body = R"({"error":{"message":"boom"}})"});
  ASSERT_NO_FATAL_FAILURE(submit(u"Shorter"_s));
  ASSERT_TRUE(QTest::qWaitFor([&] { return session()->currentError().has_value(); }, 10000));
  ASSERT_TRUE(settledAfterRequest());
  EXPECT_TRUE(lastBody().contains(u"screenshot"_s));
  EXPECT_EQ(shownTag(), u"Screenshot"_s);
  ErrorBadgeView* badge = view().messageList()->liveEntry()->errorBadge();
  ASSERT_TRUE(badge);
  ASSERT_TRUE(badge->retryButton()->isVisible());

  script(replacing(1, "The cat sat"), 0);
  badge->retryButton()->click();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        clock.runPending();
        return session()->currentChatState() == ChatState::thinking &&
               requestsTo("POST", "/api/v1/stream") == 2;
      },
      10000));
  settle();
  EXPECT_TRUE(lastBody().contains(u"screenshot"_s)) << "the retried request sends it";
  EXPECT_EQ(shownTag(), u"Screenshot"_s) << "and its bubble says so";
  standIn.releaseHeld();
  ASSERT_TRUE(settledAfterRequest());
  EXPECT_EQ(session()->currentChatState(), ChatState::reviewing);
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
  const QList<ui::Button*> buttons = view().banner()->buttons();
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

// The prompt editor's keys in the assembled window: Shift+Return breaks the line, a held Return
// adds nothing, Ctrl+Shift+D is nobody's, Ctrl+F opens the voice picker and, pressed in it,
// closes it; Return submits.
TEST_F(PromptWindowRoadTest, TheEditorsKeys) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_EQ(QApplication::focusWidget(), view().textInput());
  ASSERT_NO_FATAL_FAILURE(type(u"Fix"_s));
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Return, Qt::ShiftModifier));
  ASSERT_NO_FATAL_FAILURE(type(u"this"_s));
  EXPECT_EQ(prompt(), u"Fix\nthis"_s);
  const size_t before = requestsTo("POST", "/api/v1/stream");
  ASSERT_NO_FATAL_FAILURE(pressHeld(Qt::Key_Return));
  ASSERT_NO_FATAL_FAILURE(pressHeld(Qt::Key_Return));
  EXPECT_EQ(prompt(), u"Fix\nthis"_s) << "a held Return's repeats add no line break";
  EXPECT_EQ(session()->currentChatState(), ChatState::idle) << "and submit nothing";

  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier));
  EXPECT_FALSE(view().model().isContextPopoverShown());
  EXPECT_EQ(prompt(), u"Fix\nthis"_s);

  InputViewModel& model = view().model();
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_F, Qt::ControlModifier));
  EXPECT_TRUE(model.isVoicePopoverShown());
  EXPECT_EQ(model.focusedField(), FocusField::voicePopover);
  EXPECT_EQ(controller->flow()->focusOwner(), PromptFlow::FocusOwner::picker);
  PickerPopover* popover = view().infoRow()->voicePopover();
  ASSERT_NE(popover, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
  clock.advance(TreePicker::kSearchFocusDelay);
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_F, Qt::ControlModifier));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isVoicePopoverShown(); }, 5000));
  settle();
  EXPECT_EQ(prompt(), u"Fix\nthis"_s) << "nothing was typed";
  EXPECT_EQ(QApplication::focusWidget(), view().textInput());

  script(replacing(1, "The cat sat"));
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Return));
  ASSERT_TRUE(settledAfterRequest());
  EXPECT_EQ(requestsTo("POST", "/api/v1/stream") - before, 1u);
  EXPECT_EQ(session()->currentUserPrompt(), u"Fix\nthis"_s);
}

// The prompt window's own keys, sent to the window (the review panel up beside it).
TEST_F(PromptWindowRoadTest, TheWindowsKeys) {
  field = &desktop.open(u"Mousepad"_s, AttributedText(u"teh cat sat\nsecond line wrold"_s), 0);
  ASSERT_NO_FATAL_FAILURE(hotKey(true));
  settle();
  InputViewModel& model = view().model();
  ASSERT_TRUE(model.isScreenshotIncluded());
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_S, Qt::ControlModifier));
  EXPECT_FALSE(model.isScreenshotIncluded());
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_S, Qt::ControlModifier));
  EXPECT_TRUE(model.isScreenshotIncluded());

  ASSERT_NO_FATAL_FAILURE(reviewTwoEdits());
  QWidget* window = controller->window();
  const auto pressInWindow = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(window, key, modifiers);
    settle();
  };
  model.setDocumentExpandedState(false);
  pressInWindow(Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(model.isDocumentExpanded());
  pressInWindow(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(session()->canApply());
  EXPECT_EQ(session()->currentEditIndex(), 0) << "accepted where the review stands";
  pressInWindow(Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto& versions = session()->documentVersions();
        return versions.size() == 1 && versions[0].writeBack != WriteBackStatus::pending;
      },
      10000));
  EXPECT_EQ(field->text.text(), u"The cat sat\nsecond line world"_s);
  ASSERT_TRUE(session()->canUndo());
  pressInWindow(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(session()->currentChatState(), ChatState::reviewing) << "the apply is undone";
}

// Escape closes the window, and the panel with it, in every state; from the panel too. The
// session's stream goes on.
TEST_F(PromptWindowRoadTest, EscapeClosesTheWindowInEveryState) {
  const auto escape = [&](QWidget* to) {
    const auto session = this->session();
    QTest::keyClick(to, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(controller->window());
    EXPECT_FALSE(controller->flow());
    EXPECT_FALSE(review->window() && review->window()->isVisible()) << "the panel goes too";
    return session;
  };
  ASSERT_NO_FATAL_FAILURE(open());
  escape(keyTarget());  // idle

  ASSERT_NO_FATAL_FAILURE(open());
  script(replacing(1, "The cat sat"), 0);
  ASSERT_NO_FATAL_FAILURE(submit(u"Fix it"_s));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return session()->currentChatState() == ChatState::thinking; }, 10000));
  EXPECT_NE(QApplication::focusWidget(), view().textInput()) << "the editor is disabled";
  const auto streaming = escape(controller->window());
  standIn.releaseHeld();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return streaming->currentChatState() == ChatState::reviewing; }, 10000))
      << "the stream goes on";

  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_NO_FATAL_FAILURE(reviewTwoEdits());
  escape(keyTarget());  // reviewing, from the panel

  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_NO_FATAL_FAILURE(reviewTwoEdits());
  session()->acceptAllEdits();
  settle();
  ASSERT_EQ(session()->currentChatState(), ChatState::reviewed);
  escape(view().textInput());  // reviewed, from the editor
}

// The review keys in the panel and in the prompt window, with the review or the prompt editor
// holding the keys; each case starts on a given edit of two, decided as given. An open picker
// keeps its keys.
TEST_F(PromptWindowRoadTest, TheReviewKeys) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_NO_FATAL_FAILURE(reviewTwoEdits());
  const RedlineDocument pristine = *session()->currentRedlineDocument();
  using Decisions = QList<std::optional<bool>>;
  constexpr std::nullopt_t _ = std::nullopt;
  enum class Where { panel, window, editor };
  struct Case {
    const char* name;
    Where where;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    Decisions before;
    qsizetype index;
    qsizetype expectedIndex;
    Decisions after;
    QString typed;  // what reached the prompt
  };
  const Qt::KeyboardModifiers none;
  const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  const Case cases[] = {
      {"Down", Where::panel, Qt::Key_Down, none, {_, _}, 0, 1, {_, _}, {}},
      {"Up", Where::window, Qt::Key_Up, none, {_, _}, 1, 0, {_, _}, {}},
      {"Space accepts", Where::window, Qt::Key_Space, none, {_, _}, 0, 1, {true, _}, {}},
      {"Backspace rejects a pending edit",
       Where::panel,
       Qt::Key_Backspace,
       none,
       {_, _},
       0,
       1,
       {false, _},
       {}},
      {"Delete undoes a decided one",
       Where::window,
       Qt::Key_Delete,
       none,
       {true, _},
       0,
       0,
       {_, _},
       {}},
      {"Backspace undoes a rejection",
       Where::panel,
       Qt::Key_Backspace,
       none,
       {false, _},
       0,
       0,
       {_, _},
       {}},
      {"Ctrl+Shift+Return accepts all",
       Where::window,
       Qt::Key_Return,
       ctrlShift,
       {_, false},
       0,
       2,
       {true, true},
       {}},
      {"Ctrl+Shift+keypad Enter",
       Where::panel,
       Qt::Key_Enter,
       ctrlShift | Qt::KeypadModifier,
       {_, _},
       1,
       2,
       {true, true},
       {}},
      {"Return alone does nothing in the window",
       Where::window,
       Qt::Key_Return,
       none,
       {_, _},
       0,
       0,
       {_, _},
       {}},
      {"editor: Space types", Where::editor, Qt::Key_Space, none, {_, _}, 0, 0, {_, _}, u" "_s},
      {"editor: Down", Where::editor, Qt::Key_Down, none, {_, _}, 0, 0, {_, _}, {}},
      {"editor: Up", Where::editor, Qt::Key_Up, none, {_, _}, 1, 1, {_, _}, {}},
      {"editor: Backspace", Where::editor, Qt::Key_Backspace, none, {_, _}, 0, 0, {_, _}, {}},
      {"editor: Ctrl+Shift+Return still accepts all",
       Where::editor,
       Qt::Key_Return,
       ctrlShift,
       {_, _},
       0,
       2,
       {true, true},
       {}},
  };
  PromptFlow& flow = *controller->flow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RedlineDocument document = pristine;
    for (qsizetype i = 0; i < c.before.size(); ++i)
      document.edits[i].isAccepted = c.before[i];
    session()->setCurrentRedlineDocument(document);
    session()->setCurrentEditIndex(c.index);
    view().model().setPrompt(QString());
    settle();
    QWidget* target = nullptr;
    switch (c.where) {
      case Where::panel:
        review->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(review->window()));
        target = review->window();
        break;
      case Where::window:
        flow.selectEdit(c.index);  // as a click on the edit does, which activates the window
        flow.activate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
        target = controller->window();
        break;
      case Where::editor:
        controller->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
        QTest::mouseClick(view().textInput()->viewport(), Qt::LeftButton);
        target = view().textInput();
        break;
    }
    settle();
    ASSERT_EQ(flow.focusOwner(), c.where == Where::editor ? PromptFlow::FocusOwner::promptEditor
                                                          : PromptFlow::FocusOwner::review);
    const size_t requests = requestsTo("POST", "/api/v1/stream");
    QTest::keyClick(target, c.key, c.modifiers);
    settle();
    EXPECT_EQ(session()->currentEditIndex(), c.expectedIndex);
    Decisions after;
    for (const TextEdit& edit : session()->currentRedlineDocument()->edits)
      after.append(edit.isAccepted);
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(prompt(), c.typed);
    EXPECT_EQ(requestsTo("POST", "/api/v1/stream"), requests);
    ASSERT_TRUE(review->viewModel()) << "accepting all leaves the panel on the summary";
    EXPECT_EQ(review->viewModel()->isComplete(), c.expectedIndex == 2);
  }

  // An open picker keeps its keys while the review has them.
  session()->setCurrentRedlineDocument(pristine);
  session()->setCurrentEditIndex(0);
  flow.selectEdit(0);
  settle();
  view().model().toggleVoicePopover();
  PickerPopover* popover = view().infoRow()->voicePopover();
  ASSERT_NE(popover, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
  clock.advance(TreePicker::kSearchFocusDelay);
  settle();
  ASSERT_EQ(QApplication::activePopupWidget(), popover);
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Space));
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Down));
  EXPECT_EQ(session()->currentEditIndex(), 0);
  EXPECT_FALSE(session()->currentRedlineDocument()->edits[0].isAccepted.has_value());
  view().model().toggleVoicePopover();
  settle();
}

// An empty field asked for a line: the placeholder stands only until the answer's insertion, which
// the preview then draws like any insertion; Apply writes exactly what the preview drew.
TEST_F(PromptWindowRoadTest, AnInsertionIntoAnEmptyFieldIsDrawnAndWrittenAsDrawn) {
  ASSERT_NO_FATAL_FAILURE(open(QString()));
  ASSERT_EQ(session()->currentDocument().text(), QString());
  EXPECT_TRUE(view().emptyDocumentNote()->isVisible()) << "no edit yet";
  EXPECT_EQ(view().emptyDocumentNoteText(), InputView::kEmptyDocument);

  ASSERT_NO_FATAL_FAILURE(submit(u"please add a line"_s));
  ASSERT_TRUE(settledAfterRequest());
  ASSERT_EQ(session()->currentChatState(), ChatState::reviewing);
  ASSERT_EQ(session()->currentRedlineDocument()->edits.size(), 1);
  QTextEdit* preview = view().preview()->textView();
  const QString drawn = preview->document()->toPlainText();
  EXPECT_EQ(drawn, session()->currentRedlineDocument()->renderRedline().text());
  EXPECT_TRUE(drawn.contains(u"Thank you for reading."_s)) << drawn.toStdString();
  EXPECT_FALSE(view().emptyDocumentNote()->isVisible()) << "no placeholder over an edit";
  // In sight once the document has folded open.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return preview->isVisible() &&
               preview->visibleRegion().boundingRect().height() == preview->height();
      },
      5000))
      << "the insertion is drawn";
  saveWindowBothAppearances(u"prompt-window-empty-insertion"_s);

  ASSERT_TRUE(QTest::qWaitFor([&] { return review->window()->isActiveWindow(); }, 5000));
  ASSERT_NO_FATAL_FAILURE(acceptTheEditAndApply());
  EXPECT_EQ(field->text.text(), drawn) << "the field holds what the preview drew";
}

// Each event of a round is one line, written by the class that does it: the screenshot's path by
// the screenshot manager, the request by the client that sends it, the paste by the target window.
TEST_F(PromptWindowRoadTest, EachEventOfARoundIsLoggedOnce) {
  Log::Capture log;
  field = &desktop.open(u"Mousepad"_s, AttributedText(QString()), 0);
  ASSERT_NO_FATAL_FAILURE(hotKey(true));
  ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
  settle();
  ASSERT_TRUE(controller->screenshotURL());
  const QString screenshot = controller->screenshotURL()->toLocalFile();

  const QString prompt = u"please add a line"_s;
  ASSERT_NO_FATAL_FAILURE(submit(prompt));
  ASSERT_TRUE(settledAfterRequest());
  ASSERT_EQ(session()->currentChatState(), ChatState::reviewing);
  ASSERT_TRUE(QTest::qWaitFor([&] { return review->window()->isActiveWindow(); }, 5000));
  ASSERT_NO_FATAL_FAILURE(acceptTheEditAndApply());

  const QStringList lines = log.lines();
  const QString logged = lines.join(u'\n');
  EXPECT_EQ(lines.filter(screenshot).size(), 1) << logged.toStdString();
  EXPECT_EQ(log.entries().count(service_log::creatingStreamRequest()), 1) << logged.toStdString();
  EXPECT_EQ(log.entries().count(service_log::requestPromptLength(prompt.size())), 1)
      << logged.toStdString();
  EXPECT_EQ(lines.filter(u"Sent Ctrl+V to paste new content"_s).size(), 1) << logged.toStdString();
}

// A capture over something that takes no text (a dialog's list) is told, with what to do, and is
// no empty document: the banner names the application and why, the document's place says what to
// do. Once the field holds the focus, Ctrl+R reads it and the window is as after any capture.
TEST_F(PromptWindowRoadTest, AFieldThatCouldNotBeReadIsToldNotShownEmpty) {
  field = &desktop.open(u"Mousepad"_s);
  field->ignoredShortcuts = {Shortcut::paste};
  field->emptyCopyTakesClipboard = true;
  ASSERT_NO_FATAL_FAILURE(hotKey());
  ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
  settle();
  const QString why = CaptureError{CaptureError::Kind::noTextField}.description();
  EXPECT_EQ(session()->captureFailure(), why);
  EXPECT_EQ(view().banner()->statusText(), u"Mousepad · Text not read"_s);
  EXPECT_EQ(view().banner()->noticeText(), why);
  EXPECT_TRUE(view().emptyDocumentNote()->isVisible());
  EXPECT_EQ(view().emptyDocumentNoteText(), InputView::kTextNotRead);
  EXPECT_EQ(QApplication::focusWidget(), view().textInput()) << "the prompt has the keys";
  saveWindowBothAppearances(u"prompt-window-not-read"_s);

  field->ignoredShortcuts.clear();
  field->text = AttributedText(u"teh cat sat"_s);
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_R, Qt::ControlModifier));
  ASSERT_TRUE(QTest::qWaitFor([&] { return session()->initialDocument().has_value(); }, 10000));
  settle();
  EXPECT_EQ(session()->initialDocument()->text(), u"teh cat sat"_s);
  EXPECT_FALSE(session()->captureFailure());
  EXPECT_TRUE(view().banner()->statusText().startsWith(u"Mousepad · 3 words"_s))
      << view().banner()->statusText().toStdString();
  EXPECT_EQ(view().banner()->noticeText(), QString());
  EXPECT_FALSE(view().emptyDocumentNote()->isVisible());
}

// A write-back that could not reach the field (its window closed meanwhile) leaves the keys in the
// prompt editor, whichever window had them when Ctrl+Return was pressed.
TEST_F(PromptWindowRoadTest, AFailedWriteBackGivesTheKeysToThePrompt) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_NO_FATAL_FAILURE(reviewTwoEdits());
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier));
  ASSERT_TRUE(session()->canApply());
  ASSERT_EQ(QApplication::activeWindow(), review->window()) << "the panel has the keys";
  field->windowOpen = false;
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Return, Qt::ControlModifier));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto& versions = session()->documentVersions();
        return versions.size() == 1 && versions[0].writeBack == WriteBackStatus::failed;
      },
      10000));
  settle();
  ASSERT_FALSE(desktop.activations.isEmpty());
  EXPECT_EQ(desktop.activations.last(), controller->window()->winId());
  ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
  EXPECT_EQ(QApplication::focusWidget(), view().textInput());
  ASSERT_NO_FATAL_FAILURE(type(u"again"_s));
  EXPECT_EQ(prompt(), u"again"_s);
}

// A finished answer's thinking, opened, shows every line it wraps to: the box grows with them
// up to its bound.
TEST_F(PromptWindowRoadTest, AFinishedThinkingOpensToItsWrappedLines) {
  ASSERT_NO_FATAL_FAILURE(open());
  const QString wrapped =
      u"The second line says what the user asked for, which is a shorter text with the "
      u"same meaning and the typos mended, so it wraps."_s;
  std::vector<std::string> chunks{sse("thinking", {{"delta", u"First, read it.\n"_s + wrapped}})};
  for (const std::string& chunk : replacing(1, "The cat sat"))
    chunks.push_back(chunk);
  script(chunks);
  ASSERT_NO_FATAL_FAILURE(submit(u"Fix it"_s));
  ASSERT_TRUE(settledAfterRequest());
  const QList<MessageView*> entries = view().messageList()->entries();
  ASSERT_EQ(entries.size(), 1);
  ThinkingTokensInnerView* thinking = entries.first()->thinkingView();
  ASSERT_TRUE(thinking);
  ASSERT_FALSE(thinking->isExpanded()) << "a finished answer's thinking starts folded";
  thinking->tapHeader();
  clock.advance(std::chrono::seconds(1));
  settle();
  ASSERT_TRUE(thinking->isBodyShown());
  QPlainTextEdit* lines = thinking->lineList();
  ASSERT_TRUE(lines && lines->isVisible());
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return thinking->height() == thinking->sizeHint().height(); }, 5000))
      << "the body has folded open";
  const int needed = linesHeight(*lines);
  ASSERT_GE(lines->document()->lastBlock().layout()->lineCount(), 2)
      << "the second line wraps at the window's width";
  ASSERT_LT(needed, ThinkingTokensInnerView::kMaxBodyHeight);
  EXPECT_EQ(lines->viewport()->height(), needed) << "the box fits its lines";
  saveWindowBothAppearances(u"prompt-window-thinking-open"_s);
}

// The pill's pieces as a reader takes them in: a gap between two labels wider than a pixel reads
// as a blank.
QString readAloud(QWidget& pill) {
  QList<QLabel*> labels = pill.findChildren<QLabel*>();
  std::sort(labels.begin(), labels.end(),
            [](QLabel* a, QLabel* b) { return a->geometry().x() < b->geometry().x(); });
  QString read;
  int end = -1;
  for (QLabel* label : labels) {
    if (!label->isVisible()) continue;
    const int start = label->mapTo(&pill, label->contentsRect().topLeft()).x();
    if (end >= 0 && start - end > 1) read += u' ';
    read += label->text();
    end = start + label->fontMetrics().horizontalAdvance(label->text());
  }
  return read;
}

// The counts the panel and the transcript show read as written: one change is a change, and the
// pill's brackets and comma sit against their words.
TEST_F(PromptWindowRoadTest, TheCountsReadAsWritten) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_NO_FATAL_FAILURE(reviewTwoEdits());
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Space));
  ASSERT_EQ(session()->currentEditIndex(), 1);
  MessageView* entry = view().messageList()->entries().value(0);
  ASSERT_TRUE(entry && entry->footer());
  EXPECT_EQ(readAloud(*entry->footer()), u"Making Changes (1 pending, 1 accepted)"_s);

  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Backspace));
  ASSERT_TRUE(review->viewModel()->isComplete());
  auto* summary = review->window()->findChild<QLabel*>(u"summary"_s);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->text(), u"Apply 1 change directly to Mousepad"_s);
  EXPECT_EQ(readAloud(*entry->footer()), u"Making Changes (1 accepted)"_s);
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    ui::Palette::setCurrent(appearance);
    settle();
    const QString shade = appearance == Appearance::dark ? u"dark"_s : u"light"_s;
    EXPECT_TRUE(test::saveArtifact(review->window()->grab().toImage(),
                                   u"review-panel-one-change-"_s + shade));
    EXPECT_TRUE(test::saveArtifact(entry->grab().toImage(), u"transcript-counts-"_s + shade));
  }
  ui::Palette::setCurrent(Appearance::light);

  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Up));
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Space));
  ASSERT_TRUE(review->viewModel()->isComplete());
  summary = review->window()->findChild<QLabel*>(u"summary"_s);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->text(), u"Apply 2 changes directly to Mousepad"_s);
}

// The prompt window's own keys act the same from its review panel, which has the keys when an
// answer arrives.
TEST_F(PromptWindowRoadTest, TheWindowsKeysActFromThePanel) {
  field = &desktop.open(u"Mousepad"_s, AttributedText(u"teh cat sat\nsecond line wrold"_s), 0);
  ASSERT_NO_FATAL_FAILURE(hotKey(true));
  settle();
  InputViewModel& model = view().model();
  ASSERT_NO_FATAL_FAILURE(reviewTwoEdits());
  EditReviewWindow* panel = review->window();
  const auto pressInPanel = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    ASSERT_EQ(QApplication::activeWindow(), panel);
    ASSERT_NO_FATAL_FAILURE(press(key, modifiers));
  };

  const bool screenshot = model.isScreenshotIncluded();
  ASSERT_NO_FATAL_FAILURE(pressInPanel(Qt::Key_S, Qt::ControlModifier));
  EXPECT_NE(model.isScreenshotIncluded(), screenshot) << "Ctrl+S";

  // A refresh waits for the review's end, from the panel as from the window.
  log.clear();
  ASSERT_NO_FATAL_FAILURE(pressInPanel(Qt::Key_R, Qt::ControlModifier));
  EXPECT_TRUE(log.contains(prompt_window_log::refreshIgnored(u"reviewing"_s))) << "Ctrl+R";

  ASSERT_NO_FATAL_FAILURE(pressInPanel(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier));
  for (const TextEdit& edit : session()->currentRedlineDocument()->edits)
    EXPECT_EQ(edit.isAccepted, true) << "Ctrl+Shift+A";
  EXPECT_TRUE(session()->canApply());
  EXPECT_EQ(prompt(), QString());
  EXPECT_TRUE(review->viewModel()) << "the panel stays in use";

  ASSERT_NO_FATAL_FAILURE(pressInPanel(Qt::Key_Escape, Qt::NoModifier));
  EXPECT_FALSE(controller->window()) << "Escape";
}

// A picker opened from the prompt editor during a review, and closed again by its toggle or by
// Escape, leaves the keys with the review: Space decides, and nothing is typed.
TEST_F(PromptWindowRoadTest, APickerClosedDuringAReviewLeavesTheKeysWithTheReview) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_NO_FATAL_FAILURE(reviewTwoEdits());
  const RedlineDocument pristine = *session()->currentRedlineDocument();
  InputViewModel& model = view().model();
  const auto voices = [&] { return model.isVoicePopoverShown(); };
  const auto library = [&] { return model.isContextPopoverShown(); };
  const struct {
    const char* name;
    Qt::Key open;
    std::function<bool()> shown;
    Qt::Key close;
    Qt::KeyboardModifiers closeModifiers;
  } cases[] = {
      {"voices, Ctrl+F", Qt::Key_F, voices, Qt::Key_F, Qt::ControlModifier},
      {"voices, Escape", Qt::Key_F, voices, Qt::Key_Escape, Qt::NoModifier},
      {"library, Ctrl+D", Qt::Key_D, library, Qt::Key_D, Qt::ControlModifier},
      {"library, Escape", Qt::Key_D, library, Qt::Key_Escape, Qt::NoModifier},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    session()->setCurrentRedlineDocument(pristine);
    session()->setCurrentEditIndex(0);
    model.setPrompt(QString());
    settle();
    // The user clicks into the prompt, as to type a follow-up, and opens the picker from there.
    controller->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
    QTest::mouseClick(view().textInput()->viewport(), Qt::LeftButton);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), view().textInput());
    ASSERT_NO_FATAL_FAILURE(press(c.open, Qt::ControlModifier));
    ASSERT_TRUE(c.shown());
    ASSERT_TRUE(QApplication::activePopupWidget());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(QApplication::activePopupWidget()));
    clock.advance(TreePicker::kSearchFocusDelay);
    settle();
    ASSERT_NO_FATAL_FAILURE(press(c.close, c.closeModifiers));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.shown(); }, 5000));
    settle();
    clock.advance(std::chrono::milliseconds(500));
    settle();

    EXPECT_EQ(controller->flow()->focusOwner(), PromptFlow::FocusOwner::review);
    EXPECT_NE(QApplication::focusWidget(), view().textInput()) << "the prompt shows no caret";
    ASSERT_NO_FATAL_FAILURE(type(u"x"_s));
    ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Space));
    EXPECT_EQ(prompt(), QString()) << "nothing typed into the prompt";
    EXPECT_EQ(session()->currentRedlineDocument()->edits[0].isAccepted, true)
        << "Space accepted the current edit";
  }
}

// The library picker offers the whole library, whatever the workspace's library view shows
// (here a search without a match); Ctrl+D closes it from its search field; and the document
// picked there goes out with the prompt although the workspace still shows none.
TEST_F(PromptWindowRoadTest, TheLibraryPickerOffersTheWholeLibrary) {
  std::string documents;
  for (int i = 1; i <= 23; ++i) {
    if (i > 1) documents += ',';
    documents += R"({"id":"doc-)" + std::to_string(i) + R"(","name":"Note )" + std::to_string(i) +
                 R"(","updated_at":"2024-01-)" + (i < 10 ? "0" : "") + std::to_string(i) +
                 R"(T00:00:00Z","content_json":{"type":"doc","content":[{"type":"paragraph",)"
                 R"("content":[{"type":"text","text":"Body )" +
                 std::to_string(i) + R"("}]}]}})";
  }
  standIn.seed(
      std::string(R"({"users":{")") + standin::StandIn::kTestUserId +
      R"(":{"folders":[{"id":"work","name":"Work"}],"documents":[)" + documents +
      R"(,{"id":"minutes","name":"Meeting minutes","folder_id":"work",)"
      R"("updated_at":"2023-01-01T00:00:00Z","content_json":{"type":"doc","content":)"
      R"([{"type":"paragraph","content":[{"type":"text","text":"Agreed: ship it."}]}]}}]}}})");
  // The workspace's library view after a search that matched nothing.
  const auto workspaceSearch = [&] {
    ASSERT_TRUE(test::await(library->loadDocuments(
        std::nullopt, u"no such words"_s, DocumentQueryParameters::DocumentOrderBy::recent)));
    ASSERT_TRUE(library->documents().isEmpty());
  };
  ASSERT_NO_FATAL_FAILURE(workspaceSearch());

  ASSERT_NO_FATAL_FAILURE(open());
  InputViewModel& model = view().model();
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_D, Qt::ControlModifier));
  PickerPopover* popover = view().infoRow()->libraryPopover();
  ASSERT_NE(popover, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
  auto* picker = popover->picker()->findChild<TreeView*>();
  ASSERT_NE(picker, nullptr);
  const auto rows = [&] {
    QStringList names;
    if (!picker->list()) return names;
    const QAbstractItemModel* shown = picker->list()->model();
    for (int index = 0; index < shown->rowCount(); ++index)
      names.append(shown->index(index, 0).data().toString());
    return names;
  };
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        clock.runPending();
        return rows().size() == 25;
      },
      10000))
      << "the folder with its document, and 23 documents at the root: "
      << rows().join(u", "_s).toStdString();
  EXPECT_EQ(rows().mid(0, 3), (QStringList{u"Work"_s, u"Meeting minutes"_s, u"Note 23"_s}));
  EXPECT_EQ(rows().last(), u"Note 1"_s) << "past the first page of 20";
  clock.advance(TreePicker::kSearchFocusDelay);
  settle();
  ASSERT_EQ(QApplication::focusWidget(), picker->searchField());

  // Ctrl+D in the search field closes the picker, as Ctrl+F closes the voice picker.
  ASSERT_NO_FATAL_FAILURE(type(u"minutes"_s));
  ASSERT_EQ(picker->searchField()->text(), u"minutes"_s);
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_D, Qt::ControlModifier));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isContextPopoverShown(); }, 5000))
      << "the search field now reads \"" << picker->searchField()->text().toStdString() << '"';
  settle();
  EXPECT_EQ(QApplication::focusWidget(), view().textInput());

  // Picked from the keys: the search finds the document in its folder.
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_D, Qt::ControlModifier));
  popover = view().infoRow()->libraryPopover();
  ASSERT_NE(popover, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
  clock.advance(TreePicker::kSearchFocusDelay);
  settle();
  ASSERT_NO_FATAL_FAILURE(type(u"minutes"_s));
  clock.runPending();
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Down));
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Down));
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Space));
  ASSERT_EQ(model.librarySelection().selections.size(), 1u)
      << "picked " << model.librarySelection().selections.size();
  ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Escape));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isContextPopoverShown(); }, 5000));
  settle();

  ASSERT_NO_FATAL_FAILURE(workspaceSearch());
  script(replacing(1, "The cat sat"));
  const size_t before = requestsTo("POST", "/api/v1/stream");
  ASSERT_NO_FATAL_FAILURE(submit(u"Use the minutes"_s));
  ASSERT_TRUE(settledAfterRequest());
  ASSERT_EQ(requestsTo("POST", "/api/v1/stream") - before, 1u);
  std::string body;
  for (const auto& request : standIn.requests()) {
    if (request.method == "POST" && request.path == "/api/v1/stream") body = request.body;
  }
  EXPECT_NE(body.find("Meeting minutes"), std::string::npos) << body;
  EXPECT_NE(body.find("Agreed: ship it."), std::string::npos) << body;
}

}  // namespace
}  // namespace velto
