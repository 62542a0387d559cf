/*
 * Tests the prompt input window, both its logic (InputViewModel) and its widget (InputView), over
 * a chat session from SessionFixture, driven by the fake clock and by responses scripted on
 * standIn. makeModel builds the logic alone and records its review panel orders in posts, while
 * showView builds the whole view in an active window of its own. Every context routes submitted
 * prompts into submits, so tests can check what a submit hands on. TearDown lets held responses
 * and the voice load finish before it destroys the view, then the model, then the fixture.
 */
#include <QAbstractItemModel>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QTest>

#include "Artifacts.h"
#include "SessionFixture.h"
#include "TestSupport.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "data/VoiceManager.h"
#include "pickers_ui/TreeView.h"
#include "prompt/input/AdditionalInfoRow.h"
#include "prompt/input/ChipFace.h"
#include "prompt/input/InputViewModel.h"
#include "prompt/input/LogLines.h"
#include "prompt/input/TextInputSection.h"
#include "prompt/transcript/MessageListView.h"
#include "prompt/window/InputView.h"
#include "ui/Palette.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

// A screenshot URL for the contexts that have one; the submit test checks that it comes back
// unchanged in the Prompt.
const QUrl kShot = QUrl::fromLocalFile(u"/tmp/Screen at 9.05.png"_s);

// Builds count tokens w0, w1, … joined by separator, so words(3, u' ') gives "w0 w1 w2"; the
// preload test uses it to sit just below and at the word threshold.
QString words(int count, QChar separator) {
  QStringList list;
  for (int i = 0; i < count; ++i)
    list.append(u"w%1"_s.arg(i));
  return list.join(separator);
}

// The prompt view's logic and the view itself over a chat session (the stand-in, the simulated
// desktop, the fake clock).
class InputViewTest : public test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    // Built after the base SetUp because it needs the fixture's backend and account; notifications
    // is declared before voices, so it is constructed first and outlives the manager that refers
    // to it.
    voices = std::make_unique<VoiceManager>(*backend, *account, notifications);
  }

  void TearDown() override {
    // Releasing held responses first lets a request left waiting by a test finish, so the wait for
    // the session to leave thinking can succeed within its 10 s.
    standIn.releaseHeld();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return session->currentChatState() != ChatState::thinking; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !voices->isLoading(); },
                                10000));  // the view's load of the voices
    // The view and model go before the base TearDown because their contexts refer to the fixture's
    // session and clock.
    view.reset();
    model.reset();
    SessionFixture::TearDown();
  }

  InputViewContext context(std::optional<QUrl> screenshot = std::nullopt,
                           PreloadedTextContext preloaded = {}) {
    // The submit callback appends each Prompt to submits, which is how tests see what a submit
    // hands on.
    return {session, clock, std::move(screenshot), std::move(preloaded),
            [this](const Prompt& prompt) { submits.append(prompt); }};
  }
  // The logic alone, appeared.
  InputViewModel& makeModel(std::optional<QUrl> screenshot = std::nullopt,
                            PreloadedTextContext preloaded = {}) {
    // Assigning a new model destroys the previous one, so each row of a table test gets fresh
    // logic.
    model = std::make_unique<InputViewModel>(context(std::move(screenshot), std::move(preloaded)));
    // The observer maps reviewPanelOrdered(true/false) to kPanelFront/kPanelOut. It is connected
    // before appear(), so an order made while appearing is recorded too.
    QObject::connect(model.get(), &InputViewModel::reviewPanelOrdered, &observer,
                     [this](bool shown) { posts.append(shown ? kPanelFront : kPanelOut); });
    model->appear();
    return *model;
  }
  // The view in a window of its own, shown and active.
  InputView& showView(std::optional<QUrl> screenshot = std::nullopt) {
    view = std::make_unique<InputView>(context(std::move(screenshot)), *voices, *library);
    view->resize(InputView::kWidth, 680);
    view->show();
    view->activateWindow();
    // Focus tests depend on the window being active, so the wait's result is checked.
    EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
    return *view;
  }

  // A response whose edit replaces the first line, taken into review.
  void reviewOneEdit() {
    // ASSERT_NO_FATAL_FAILURE turns a failed assertion inside respond into a failure of the
    // calling test; the session must then be reviewing, or later steps would test the wrong state.
    ASSERT_NO_FATAL_FAILURE(respond(u"Fix it"_s, {replaceBlock(1, "Hello world"), done()}));
    ASSERT_EQ(session->currentChatState(), ChatState::reviewing);
  }

  NotificationCenter notifications;
  std::unique_ptr<VoiceManager> voices;
  std::unique_ptr<InputViewModel> model;
  std::unique_ptr<InputView> view;
  // Context object for the panel-order connection, so the connection ends with the fixture.
  QObject observer;
  QStringList posts;  // the panel's orders
  static inline const QString kPanelFront = QStringLiteral("panel front");
  static inline const QString kPanelOut = QStringLiteral("panel out");
  QList<Prompt> submits;
};

TEST_F(InputViewTest, SummaryOfWhatGoesAlong) {
  struct Row {
    bool screenshot;
    bool included;
    std::set<QString> voices;
    int contexts;
    QString expected;
  };
  // Parts are joined with a middle dot, and counts other than one take the plural. A screenshot
  // counts only when there is one and it is included, so row three shows just "2 Contexts". With
  // nothing selected the summary is an empty string.
  const Row rows[] = {
      {true, true, {u"a"_s, u"b"_s}, 1, u"Screenshot \u00B7 2 Voices \u00B7 1 Context"_s},
      {false, true, {u"a"_s}, 0, u"1 Voice"_s},
      {true, false, {}, 2, u"2 Contexts"_s},
      {false, true, {}, 0, QString()},
  };
  for (const Row& row : rows) {
    InputViewModel& logic = makeModel(row.screenshot ? std::optional(kShot) : std::nullopt);
    logic.setScreenshotIncluded(row.included);
    logic.setVoiceSelection({row.voices});
    LibrarySelection selection;
    for (int i = 0; i < row.contexts; ++i) {
      selection.selections[u"d%1"_s.arg(i)] = LibrarySelection::DocumentSelection::full();
    }
    logic.setLibrarySelection(selection);
    EXPECT_EQ(logic.additionalInfoSummary(), row.expected);
  }
}

TEST_F(InputViewTest, SubmitHandsOnTheTrimmedPromptOrKeepsIt) {
  InputViewModel& logic = makeModel(kShot);
  // Spaces, a newline, a tab and U+2028 together count as blank. Nothing is submitted and the text
  // stays as typed.
  logic.setPrompt(u" \n\t\u2028 "_s);
  logic.submitPrompt();
  EXPECT_TRUE(submits.isEmpty());
  EXPECT_EQ(logic.prompt(), u" \n\t\u2028 "_s) << "a blank prompt stays";

  logic.setPrompt(u"  Fix the typos\n"_s);
  EXPECT_TRUE(logic.showSubmitButton());
  logic.setVoiceSelection({{u"zeta"_s, u"alpha"_s}});
  LibrarySelection selection;
  selection.selections[u"doc"_s] = LibrarySelection::DocumentSelection::full();
  logic.setLibrarySelection(selection);
  logic.submitPrompt();
  ASSERT_EQ(submits.size(), 1);
  EXPECT_EQ(submits[0].text, u"Fix the typos"_s);
  EXPECT_EQ(submits[0].screenshot, kShot) << "the screenshot goes along";
  // The selection was given as zeta, alpha and arrives sorted as alpha, zeta.
  EXPECT_EQ(submits[0].voiceIds, (QStringList{u"alpha"_s, u"zeta"_s}));
  EXPECT_EQ(submits[0].librarySelection, selection);
  EXPECT_EQ(logic.prompt(), QString());
  EXPECT_FALSE(logic.showSubmitButton());
  // The session's additional info is set on a deferred step, so it stays empty until
  // clock.runPending runs it.
  EXPECT_EQ(session->currentAdditionalInfo(), QString()) << "set after the submit";
  clock.runPending();
  EXPECT_EQ(session->currentAdditionalInfo(), u"Screenshot \u00B7 2 Voices \u00B7 1 Context"_s);

  // While a request runs the prompt waits.
  standIn.scriptNext(
      "POST", "/api/v1/stream",
      {.contentType = "text/event-stream", .chunks = {done()}, .holdBeforeChunk = 0});
  send(u"Go"_s);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return session->currentChatState() == ChatState::thinking; }, 10000));
  logic.setPrompt(u"Again"_s);
  logic.submitPrompt();
  EXPECT_EQ(submits.size(), 1);
  EXPECT_EQ(logic.prompt(), u"Again"_s);
  // A refused submit leaves the prompt in place and logs the state that blocked it.
  EXPECT_TRUE(log.contains(prompt_input_log::cannotSubmitWhile(u"thinking"_s)));
}

TEST_F(InputViewTest, APreloadedTextOfThirtyWordsLeavesTheScreenshotOut) {
  struct Row {
    std::optional<QString> text;
    bool included;
  };
  // Twenty-nine words keep the screenshot and thirty leave it out. Forty words separated only by
  // newlines count as one piece and keep it, as do runs of spaces between two words.
  const Row rows[] = {
      {std::nullopt, true},     {words(29, u' '), true},
      {words(30, u' '), false}, {words(40, u'\n'), true},  // lines only: one piece
      {u"a  b   "_s, true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(InputViewModel::includesScreenshotByDefault(row.text), row.included)
        << row.text.value_or(u"(none)"_s).size();
  }
  // The pieces are twenty words with a trailing space, none, and ten words, thirty words in all,
  // so the screenshot is left out.
  EXPECT_FALSE(makeModel(kShot, {words(20, u' ') + u" "_s, std::nullopt, words(10, u' ')})
                   .isScreenshotIncluded());
  // The expected length is the first piece with its trailing space plus the third piece.
  EXPECT_EQ(model->textContext()->size(), words(20, u' ').size() + 1 + words(10, u' ').size());
  EXPECT_TRUE(makeModel(kShot).isScreenshotIncluded()) << "the controller preloads nothing";
}

TEST_F(InputViewTest, TheDocumentSectionBySessionAndCapture) {
  InputView& shown = showView();
  InputViewModel& logic = shown.model();
  // With a document and no capture the spacer stands above the preview.
  EXPECT_EQ(logic.topSpacerHeight(), InputViewModel::kSpacerAbovePreview);
  EXPECT_FALSE(shown.emptyDocumentNote()->isVisible());
  EXPECT_FALSE(shown.messageList()->isVisible());

  // While capturing, a missing document still keeps the preview spacer and hides the empty note;
  // only when capture ends do the empty-note spacer and the note appear.
  logic.setCapturing(true);
  session->setInitialDocument(std::nullopt);
  EXPECT_EQ(logic.topSpacerHeight(), InputViewModel::kSpacerAbovePreview);
  EXPECT_FALSE(shown.emptyDocumentNote()->isVisible()) << "no \"Empty Document\" while reading";
  logic.setCapturing(false);
  EXPECT_EQ(logic.topSpacerHeight(), InputViewModel::kSpacerAboveEmptyNote);
  EXPECT_TRUE(shown.emptyDocumentNote()->isVisible());
  EXPECT_EQ(shown.topSpacer()->height(), InputViewModel::kSpacerAboveEmptyNote);

  session->setInitialDocument(AttributedText(kDocument));
  standIn.scriptNext("POST", "/api/v1/stream",
                     {.contentType = "text/event-stream",
                      .chunks = {thinking("Hmm"), done()},
                      .holdBeforeChunk = 0});
  send(u"Go"_s);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return session->currentChatState() == ChatState::thinking; }, 10000));
  // The spacer is gone as soon as the request starts, and the transcript is shown before any
  // message arrives.
  EXPECT_FALSE(logic.topSpacerHeight()) << "the spacer goes as soon as a request starts";
  EXPECT_TRUE(shown.messageList()->isVisible()) << "the transcript shows before any message";
}

TEST_F(InputViewTest, ExpansionOrdersTheReviewPanel) {
  InputViewModel& logic = makeModel();
  ASSERT_NO_FATAL_FAILURE(reviewOneEdit());
  // Sending collapses the panel once and entering review expands it twice.
  EXPECT_EQ(posts, (QStringList{kPanelOut, kPanelFront, kPanelFront}))
      << "collapsed once on sending, expanded twice in review";
  posts.clear();
  logic.setDocumentExpandedState(false);  // the banner, in review
  EXPECT_EQ(posts, QStringList{kPanelOut});
  posts.clear();
  logic.setDocumentExpandedState(false);
  // Setting the same collapsed state again posts nothing, because only a change is published.
  EXPECT_TRUE(posts.isEmpty()) << "only a change counts";
}

TEST_F(InputViewTest, AClosedPopoverGivesTheFocusBackByTheRules) {
  struct Row {
    const char* name;
    bool review;
    bool voicePopover;
    std::optional<FocusField> focusAtClose;
    std::optional<FocusField> expected;
  };
  // Outside review, closing a popover sends the focus to the text editor unless the library
  // popover closes while the focus has already moved to the voice popover. In review, the focus
  // stays where it was.
  const Row rows[] = {
      {"voice, idle", false, true, FocusField::voicePopover, FocusField::textEditor},
      {"voice, idle, focus elsewhere", false, true, FocusField::contextPopover,
       FocusField::textEditor},
      {"library, on it", false, false, FocusField::contextPopover, FocusField::textEditor},
      {"library, moved on", false, false, FocusField::voicePopover, FocusField::voicePopover},
      // From here on the session is in review.
      {"voice, reviewing", true, true, FocusField::voicePopover, FocusField::voicePopover},
      {"library, reviewing", true, false, FocusField::contextPopover, FocusField::contextPopover},
  };
  bool reviewing = false;
  for (const Row& row : rows) {
    // reviewOneEdit moves the session into review and nothing here leaves it, so the idle rows
    // must run first.
    ASSERT_TRUE(row.review || !reviewing) << "rows in review come last";
    if (row.review && !reviewing) {
      ASSERT_NO_FATAL_FAILURE(reviewOneEdit());
      reviewing = true;
    }
    InputViewModel& logic = makeModel();
    if (row.voicePopover) {
      logic.setVoicePopoverShown(true);
    } else {
      logic.setContextPopoverShown(true);
    }
    logic.setFocusedField(row.focusAtClose);
    if (row.voicePopover) {
      logic.setVoicePopoverShown(false);
    } else {
      logic.setContextPopoverShown(false);
    }
    // The refocus runs on a timer of kRefocusDelayMs: one millisecond short, the focus is
    // untouched; at the full delay it has moved.
    clock.advance(milliseconds(InputViewModel::kRefocusDelayMs - 1));
    EXPECT_EQ(logic.focusedField(), row.focusAtClose) << row.name << ": not before 0.1 s";
    clock.advance(milliseconds(1));
    EXPECT_EQ(logic.focusedField(), row.expected) << row.name;
  }
}

TEST_F(InputViewTest, TheFocusFieldFollowsTheEditorInTheActiveWindow) {
  InputView& shown = showView();
  // Focusing the editor sets both the model's focus field and the session's editor flag.
  shown.textInput()->setFocus();  // where the prompt window's flow puts it
  EXPECT_EQ(shown.model().focusedField(), FocusField::textEditor);
  EXPECT_TRUE(session->isTextEditorFocused());

  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  // When another window becomes active, the focus field clears and the session no longer treats
  // the editor as focused.
  EXPECT_EQ(shown.model().focusedField(), std::nullopt);
  EXPECT_FALSE(session->isTextEditorFocused()) << "review keys act in the panel now";

  shown.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
  // Reactivating the window restores its focused widget, and with it the session flag.
  EXPECT_TRUE(shown.textInput()->hasFocus()) << "the window's focus comes back with it";
  EXPECT_TRUE(session->isTextEditorFocused());
}

TEST_F(InputViewTest, AStreamEndingAfterItsWindowClosedPostsNothing) {
  showView();
  standIn.scriptNext("POST", "/api/v1/stream",
                     {.contentType = "text/event-stream",
                      .chunks = {replaceBlock(1, "Hello world"), done()},
                      .holdBeforeChunk = 0});
  send(u"Fix it"_s);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return session->currentChatState() == ChatState::thinking; }, 10000));
  // Destroying the view during the held request clears the session's expansion callback, so the
  // stream ending later posts no panel orders.
  view.reset();
  EXPECT_FALSE(session->onToggleDocumentExpansion);
  posts.clear();
  standIn.releaseHeld();
  ASSERT_TRUE(settled());
  EXPECT_EQ(session->currentChatState(), ChatState::reviewing);
  EXPECT_TRUE(posts.isEmpty());
}

// The refresh badge rises into its place over the transcript while fading in; a newer refresh's
// badge takes over at once and the older one sinks out and is deleted.
TEST_F(InputViewTest, TheRefreshBadgeRisesInAndSinksOut) {
  InputView& shown = showView();
  QSignalSpy refreshed(session.get(), &ChatViewModel::lastRefreshInfoChanged);
  session->refreshDocumentFromSource();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !refreshed.isEmpty(); }, 10000));
  // A QPointer is kept so the test can see when the old badge is deleted.
  const QPointer<DocumentRefreshBadge> first = shown.refreshBadge();
  ASSERT_TRUE(first);
  const int startY = first->y();
  const auto* fade = qobject_cast<QGraphicsOpacityEffect*>(first->graphicsEffect());
  ASSERT_TRUE(fade) << "fading in";
  EXPECT_LT(fade->opacity(), 1.0);
  // The opacity effect is present while the badge fades in and removed when the fade ends; by then
  // the badge sits higher than where it started.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !first->graphicsEffect(); }, 2000));
  EXPECT_LT(first->y(), startY) << "risen into its place";
  EXPECT_TRUE(first->isVisible());

  refreshed.clear();
  session->refreshDocumentFromSource();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !refreshed.isEmpty(); }, 10000));
  // A second refresh makes a new badge at once, while the first still carries an effect as it
  // leaves and is deleted within 2 s.
  EXPECT_NE(shown.refreshBadge(), first.data());
  ASSERT_TRUE(first) << "still leaving";
  EXPECT_TRUE(first->graphicsEffect());
  EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 2000));
}

// A picker opened before what it offers has loaded shows it when it arrives, in the popover that
// is open: the voices and the library, which the view loads as it appears.
TEST_F(InputViewTest, AnOpenPickerShowsWhatArrivesForIt) {
  // Seeds one voice and a folder holding one document for the test user.
  standIn.seed(std::string(R"({"users":{")") + standin::StandIn::kTestUserId + R"(":{
    "voices":[{"id":"voice-1","voice_group_id":"g1","voice_builder_id":"b1",
               "raw_data":{"name":"Plain and warm"}}],
    "folders":[{"id":"work","name":"Work"}],
    "documents":[{"id":"notes","name":"Meeting notes","folder_id":"work",
                  "updated_at":"2024-01-01T00:00:00Z","content_json":{"type":"doc"}}]}}})");
  // The library's answer waits until the library picker is open.
  standIn.scriptNext("GET", "/api/v1/folders",
                     {.chunks = {R"({"data":{"folders":[{"id":"work","user_id":"u",)"
                                 R"("name":"Work","created_at":"c","updated_at":"u"}]}})"},
                      .holdBeforeChunk = 0});
  InputView& shown = showView();
  AdditionalInfoRow* row = shown.infoRow();
  const auto rowNames = [](const TreeView* picker) {
    QStringList names;
    // A picker with nothing loaded yet has no list, so it yields no names.
    if (!picker->list()) return names;
    const QAbstractItemModel* rows = picker->list()->model();
    for (int index = 0; index < rows->rowCount(); ++index)
      names.append(rows->index(index, 0).data().toString());
    return names;
  };

  QTest::mouseClick(row->voiceChip(), Qt::LeftButton, {}, row->voiceChip()->faceRect().center());
  ASSERT_NE(row->voicePopover(), nullptr);
  const auto* voices = static_cast<TreeView*>(row->voicePopover()->picker());
  ASSERT_EQ(voices->list(), nullptr) << "nothing loaded yet";
  // Runs the view's deferred voice load, which fills the already open picker.
  clock.runPending();  // the view's load of the voices
  EXPECT_TRUE(QTest::qWaitFor([&] { return !rowNames(voices).isEmpty(); }, 10000));
  EXPECT_EQ(rowNames(voices), QStringList{u"Plain and warm"_s});
  // The search field takes the focus only after kSearchFocusDelay.
  clock.advance(TreePicker::kSearchFocusDelay);
  EXPECT_EQ(QApplication::focusWidget(), voices->searchField());
  // The popover should grow to the list's size hint, capped at kVoiceMaximum's height.
  const int wanted =
      std::min(voices->sizeHint().height(), AdditionalInfoRow::kVoiceMaximum.height());
  EXPECT_TRUE(QTest::qWaitFor([&] { return row->voicePopover()->height() >= wanted; }, 2000))
      << "the popover grows to the list: " << row->voicePopover()->height() << " of " << wanted;
  // Saves the popover in both appearances, then restores light so later steps see the default
  // palette.
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    ui::Palette::setCurrent(appearance);
    QCoreApplication::processEvents();
    const QString file = u"prompt-voice-picker-arrived-"_s +
                         (appearance == Appearance::dark ? u"dark"_s : u"light"_s);
    EXPECT_TRUE(test::saveArtifact(row->voicePopover()->grab().toImage(), file));
  }
  ui::Palette::setCurrent(Appearance::light);
  // Closing the voice popover before the library chip is clicked.
  shown.model().setVoicePopoverShown(false);

  QTest::mouseClick(row->libraryChip(), Qt::LeftButton, {},
                    row->libraryChip()->faceRect().center());
  ASSERT_NE(row->libraryPopover(), nullptr);
  const auto* library = row->libraryPopover()->picker()->findChild<TreeView*>();
  ASSERT_NE(library, nullptr);
  ASSERT_EQ(library->list(), nullptr) << "the library is not loaded";
  // Releasing the held folders answer fills the open library picker with the folder row followed
  // by its document.
  standIn.releaseHeld();
  EXPECT_TRUE(QTest::qWaitFor([&] { return rowNames(library).size() == 2; }, 10000));
  EXPECT_EQ(rowNames(library), (QStringList{u"Work"_s, u"Meeting notes"_s}));
}

TEST_F(InputViewTest, Pictures) {
  // For each appearance, advances the fake clock a second before grabbing, then restores light.
  const auto save = [&](QWidget& widget, const QString& name) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
      ui::Palette::setCurrent(appearance);
      QCoreApplication::processEvents();
      clock.advance(milliseconds(1000));
      const QString file = name + (appearance == Appearance::dark ? u"-dark"_s : u"-light"_s);
      EXPECT_TRUE(test::saveArtifact(widget.grab().toImage(), file)) << file.toStdString();
    }
    ui::Palette::setCurrent(Appearance::light);
  };
  InputView& shown = showView(kShot);
  save(shown, u"prompt-window-fresh"_s);
  ASSERT_NO_FATAL_FAILURE(reviewOneEdit());
  save(shown, u"prompt-window-review"_s);
  // Clearing both documents and destroying the view built over the old session before a new
  // session replaces the fixture's, so the last picture shows the window with no document.
  session->setInitialDocument(std::nullopt);
  session->setCurrentRedlineDocument(std::nullopt);
  view.reset();
  session = ChatViewModel::create(*backend, *library, ChatDesktop{target, [] {}});
  InputView& empty = showView();
  save(empty, u"prompt-window-empty"_s);
}

}  // namespace
}  // namespace velto
