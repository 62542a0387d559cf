#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "AccountFixture.h"
#include "Artifacts.h"
#include "FakeScheduler.h"
#include "TestSupport.h"
#include "capture/AccessibilityManager.h"
#include "capture/StoredFocusManager.h"
#include "capture/TargetWindow.h"
#include "chat/ChatViewModel.h"
#include "data/LibraryManager.h"
#include "pickers_ui/TreeView.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/SimDesktop.h"
#include "prompt/AdditionalInfoRow.h"
#include "prompt/ChipButton.h"
#include "prompt/InputViewModel.h"
#include "prompt/TextInputSection.h"
#include "ui/Palette.h"

namespace velto {

inline void PrintTo(FocusField field, std::ostream* out) {
  *out << rawValue(field).toStdString();
}

namespace chat {
inline void PrintTo(ChatState state, std::ostream* out) {
  *out << rawValue(state).toStdString();
}
}  // namespace chat

namespace {

using namespace Qt::StringLiterals;
using standin::StandIn;
using ui::Palette;
using ui::PaletteColor;

const std::string kStream = "/api/v1/stream";

std::string sse(const char* name, const QJsonObject& data) {
  return std::string("event: ") + name +
         "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString() + "\n\n";
}

// A key as the desktop delivers it: to the focus widget, after the window's shortcuts were
// offered it.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  if (!autoRepeat) return QTest::keyClick(target, key, modifiers);
  QTest::simulateEvent(target, true, key, modifiers, QString(), true);
}

// The input area of the prompt window: the context row over the prompt editor, on the input
// background, inside a window with the hidden shortcut Ctrl+Return of the prompt window.
class TextInputSectionTest : public test::AccountFixture {
 protected:
  void SetUp() override {
    storeSession(StandIn::kTestUserId);
    launchAccount();
    library = std::make_unique<LibraryManager>(*backend, *account);
    waitUntilRestored();
    desktop.open(u"Mousepad"_s, AttributedText(kDocument), 3);
    storedFocus.storeFocusedElement();
    session = ChatViewModel::create(inputs, *backend, *library, ChatDesktop{target, [] {}});
    session->setInitialDocument(AttributedText(kDocument));

    window.setAutoFillBackground(true);
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, Palette::color(PaletteColor::baseBackground));
    window.setPalette(colours);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(20, 12, 0, 12);
    layout->setSpacing(8);
    row =
        new AdditionalInfoRow(model,
                              {[] { return voices(); }, [] { return QList<LibraryContextNode>{}; },
                               [] { return QList<Document>{}; }},
                              scheduler);
    section = new TextInputSection(model, *session, [this] { submitted.append(model.prompt()); });
    layout->addWidget(row);
    layout->addWidget(section);
    window.resize(600, 150);
    auto* apply = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), &window);
    QObject::connect(apply, &QShortcut::activated, [this] { ++windowShortcuts; });
    auto* acceptAll = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), &window);
    QObject::connect(acceptAll, &QShortcut::activated, [this] { ++windowShortcuts; });
  }

  void TearDown() override {
    standIn.releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TextInputKeys::isProcessing(state()); }, 10000));
  }

  static QList<Voice> voices() {
    Voice voice{.id = u"voice-1"_s};
    voice.rawData.insert(u"name"_s, u"Plain and warm"_s);
    return {voice};
  }

  void showWithEditorFocused() {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    model.setFocusedField(FocusField::textEditor);
    ASSERT_TRUE(section->hasFocus());
  }

  ChatState state() const { return session->currentChatState(); }

  // A request whose stream waits before its first event until the stand-in lets it go.
  void sendHeldRequest(std::vector<std::string> chunks) {
    standIn.scriptNext(
        "POST", kStream,
        {.contentType = "text/event-stream", .chunks = std::move(chunks), .holdBeforeChunk = 0});
    inputs.userPrompt = u"Fix it"_s;
    session->sendMessage();
  }

  void saveLightAndDark(QWidget& widget, const QString& name) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
      Palette::setCurrent(appearance);
      QPalette colours = window.palette();
      colours.setColor(QPalette::Window, Palette::color(PaletteColor::baseBackground));
      window.setPalette(colours);
      QCoreApplication::processEvents();
      const QString file = name + (appearance == Appearance::dark ? u"-dark"_s : u"-light"_s);
      EXPECT_TRUE(test::saveArtifact(widget.grab().toImage(), file)) << file.toStdString();
    }
    Palette::setCurrent(Appearance::light);
  }

  const QString kDocument = u"Hello wrold\n\nSecond line"_s;
  MemoryClipboard clipboard;
  SimDesktop desktop{clipboard};
  StoredFocusManager storedFocus{desktop, desktop, {}};
  AccessibilityManager capture{clipboard, desktop, desktop, {}};
  TargetWindow target{{clipboard, desktop, desktop, storedFocus, capture}};
  PromptInputs inputs;
  std::unique_ptr<LibraryManager> library;
  std::shared_ptr<ChatViewModel> session;

  InputViewModel model;
  test::FakeScheduler scheduler;
  QWidget window;
  AdditionalInfoRow* row = nullptr;
  TextInputSection* section = nullptr;
  QStringList submitted;
  int windowShortcuts = 0;
};

// Return submits (held, once), Shift+Return breaks the line, Ctrl+Return submits while idle and
// the window's own Ctrl+Return stays quiet; keys the editor does not take reach the window.
TEST_F(TextInputSectionTest, KeysSubmitOrBreakTheLine) {
  showWithEditorFocused();
  EXPECT_EQ(section->placeholderText(), u"Type anything to Velto"_s);
  QTest::keyClicks(section, u"Fix"_s);
  press(Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(section, u"this"_s);
  EXPECT_EQ(model.prompt(), u"Fix\nthis"_s);
  EXPECT_TRUE(submitted.isEmpty());

  press(Qt::Key_Return);
  press(Qt::Key_Return, Qt::NoModifier, /*autoRepeat=*/true);
  press(Qt::Key_Return, Qt::NoModifier, /*autoRepeat=*/true);
  press(Qt::Key_Enter, Qt::KeypadModifier);
  press(Qt::Key_Return, Qt::AltModifier);
  press(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(submitted.size(), 4);
  EXPECT_EQ(model.prompt(), u"Fix\nthis"_s) << "no line break was added";
  EXPECT_EQ(windowShortcuts, 0);

  press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(windowShortcuts, 1) << "Ctrl+Shift+D is not the editor's";
  EXPECT_FALSE(model.isContextPopoverShown());

  // Submitting is the host's: here it empties the prompt, and the editor follows.
  model.setPrompt(QString());
  EXPECT_EQ(section->toPlainText(), QString());
  press(Qt::Key_Return);
  EXPECT_EQ(submitted.size(), 5) << "an empty prompt is the host's to refuse";
}

// Ctrl+F opens the voice picker and, pressed again in it, closes it; the focus field rests on
// the picker both times, for the input view to give back.
TEST_F(TextInputSectionTest, CtrlFTwiceOpensAndClosesTheVoicePicker) {
  showWithEditorFocused();
  press(Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(model.isVoicePopoverShown());
  EXPECT_EQ(model.focusedField(), FocusField::voicePopover);
  ASSERT_NE(row->voicePopover(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(row->voicePopover()));
  scheduler.advance(TreePicker::kSearchFocusDelay);
  saveLightAndDark(*row->voicePopover(), u"prompt-voice-popover"_s);

  press(Qt::Key_F, Qt::ControlModifier);
  EXPECT_FALSE(model.isVoicePopoverShown());
  EXPECT_EQ(row->voicePopover(), nullptr);
  EXPECT_EQ(model.focusedField(), FocusField::voicePopover);
  EXPECT_EQ(section->toPlainText(), QString()) << "nothing was typed";
}

// While a request runs the editor is disabled, reads "Sending..." and shows no submit button;
// it comes back when the request is over.
TEST_F(TextInputSectionTest, ARunningRequestDisablesTheEditor) {
  showWithEditorFocused();
  saveLightAndDark(window, u"prompt-input-empty"_s);
  QTest::keyClicks(section, u"Tighten"_s);
  model.setShowSubmitButton(true);
  EXPECT_TRUE(section->isSubmitButtonPresented());
  ASSERT_TRUE(QTest::qWaitFor([&] { return section->submitButton()->isVisible(); }, 5000));
  row->setScreenshotURL(QUrl::fromLocalFile(u"/tmp/Screen at 9:05 am.png"_s));
  model.setLibrarySelection({{{u"D1"_s, LibrarySelection::DocumentSelection::full()},
                              {u"D2"_s, LibrarySelection::DocumentSelection::full()}}});
  ASSERT_TRUE(QTest::qWaitFor(  // the button's fade-in, for the picture
      [&] {
        return section->submitButton()->findChild<QVariantAnimation*>()->state() ==
               QAbstractAnimation::Stopped;
      },
      5000));
  saveLightAndDark(window, u"prompt-input"_s);

  QTest::mouseClick(section->submitButton(), Qt::LeftButton);
  EXPECT_EQ(submitted, QStringList{u"Tighten"_s});
  model.setPrompt(QString());

  sendHeldRequest({sse("message", {{"delta", "Done."}}), sse("done", {})});
  ASSERT_EQ(state(), ChatState::thinking);
  EXPECT_EQ(section->placeholderText(), u"Sending..."_s);
  EXPECT_FALSE(section->isEnabled());
  EXPECT_FALSE(section->hasFocus());
  EXPECT_FALSE(section->isSubmitButtonPresented());
  QTest::mouseClick(section->submitButton(), Qt::LeftButton);
  EXPECT_EQ(submitted.size(), 1) << "a fading button takes no clicks";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !section->submitButton()->isVisible(); }, 5000));
  saveLightAndDark(window, u"prompt-input-sending"_s);

  standIn.releaseHeld();
  ASSERT_TRUE(QTest::qWaitFor([&] { return state() == ChatState::idle; }, 10000));
  EXPECT_EQ(section->placeholderText(), u"Type anything to Velto"_s);
  EXPECT_TRUE(section->isEnabled());
  EXPECT_TRUE(section->isSubmitButtonPresented());
}

// In a review Ctrl+Return applies once an edit is accepted, and before that is swallowed; the
// window's Ctrl+Return never fires as well.
TEST_F(TextInputSectionTest, CtrlReturnAppliesTheReview) {
  QJsonObject edit{
      {"operation", "replace"}, {"id", "<<id:1>>"}, {"text", "Hello world"}, {"reason", "Typo."}};
  sendHeldRequest({sse("edits", {{"edits", QJsonArray{edit}}}), sse("done", {})});
  standIn.releaseHeld();
  ASSERT_TRUE(QTest::qWaitFor([&] { return state() == ChatState::reviewing; }, 10000));
  showWithEditorFocused();

  press(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(state(), ChatState::reviewing);
  EXPECT_TRUE(session->documentVersions().isEmpty());

  session->acceptEdit(session->currentRedlineDocument()->edits.first().id);
  ASSERT_TRUE(session->canApply());
  press(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(state(), ChatState::idle);
  ASSERT_EQ(session->documentVersions().size(), 1);
  EXPECT_TRUE(submitted.isEmpty());
  EXPECT_EQ(windowShortcuts, 0);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return session->documentVersions().first().writeBack != WriteBackStatus::pending; },
      10000));
}

// A rich paste arrives as its text: the plain form when there is one, else the HTML's text.
TEST_F(TextInputSectionTest, ARichPasteArrivesAsText) {
  showWithEditorFocused();
  auto* htmlOnly = new QMimeData;
  htmlOnly->setHtml(u"<p><b>Bold</b> move</p>"_s);
  QGuiApplication::clipboard()->setMimeData(htmlOnly);
  section->paste();
  EXPECT_EQ(model.prompt(), u"Bold move"_s);

  auto* both = new QMimeData;
  both->setHtml(u"<i>rich</i>"_s);
  both->setText(u" and plain"_s);
  QGuiApplication::clipboard()->setMimeData(both);
  section->paste();
  EXPECT_EQ(model.prompt(), u"Bold move and plain"_s);
  EXPECT_FALSE(section->document()->toHtml().contains(u"<b>"_s));
}

}  // namespace
}  // namespace velto
