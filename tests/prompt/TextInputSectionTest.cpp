#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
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
#include "prompt/input/AdditionalInfoRow.h"
#include "prompt/input/ChipFace.h"
#include "prompt/input/InputViewModel.h"
#include "prompt/input/TextInputSection.h"
#include "ui/Palette.h"

namespace velto {

namespace focus {
// Defined in the enum's own namespace so googletest finds it by argument-dependent lookup and
// prints FocusField values by name in failed expectations.
inline void PrintTo(FocusField field, std::ostream* out) {
  *out << enumName(field).toStdString();
}
}  // namespace focus

namespace chat {
inline void PrintTo(ChatState state, std::ostream* out) {
  *out << enumName(state).toStdString();
}
}  // namespace chat

namespace {

using namespace Qt::StringLiterals;
using standin::StandIn;
using ui::Palette;
using ui::PaletteColor;

const std::string kStream = "/api/v1/stream";

// Builds one server-sent event: the event line, then the data line with compact JSON, then a blank
// line that ends the event. For example, sse("done", {}) gives "event: done\ndata: {}\n\n".
std::string sse(const char* name, const QJsonObject& data) {
  return std::string("event: ") + name +
         "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString() + "\n\n";
}

// The input area of the prompt window: the context row over the prompt editor, on the input
// background, inside a window of its own (its keys are the prompt flow's, tested with the whole
// window).
class TextInputSectionTest : public test::AccountFixture {
 protected:
  void SetUp() override {
    storeSession(StandIn::kTestUserId);
    launchAccount();
    library = std::make_unique<LibraryManager>(*backend, *account);
    waitUntilRestored();
    // The Mousepad window is opened first so the focus stored on the next line is in it.
    desktop.open(u"Mousepad"_s, AttributedText(kDocument), 3);
    storedFocus.storeFocusedElement();
    session = ChatViewModel::create(*backend, *library, ChatDesktop{target, [] {}});
    session->setInitialDocument(AttributedText(kDocument));

    // The window is filled with the base background so the grabs show the input area on its usual
    // colour. saveLightAndDark sets this again for each appearance.
    window.setAutoFillBackground(true);
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, Palette::color(PaletteColor::baseBackground));
    window.setPalette(colours);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(20, 12, 0, 12);
    layout->setSpacing(8);
    // The row gets three providers: one voice, an empty library context tree and no documents. It
    // also gets the fake scheduler, which the voice picker test advances.
    row =
        new AdditionalInfoRow(model,
                              {[] { return voices(); }, [] { return QList<LibraryContextNode>{}; },
                               [] { return QList<Document>{}; }},
                              scheduler);
    // The submit callback records the model's prompt at the moment of submitting, so a test can
    // see what was sent without any prompt flow.
    section = new TextInputSection(model, *session, [this] { submitted.append(model.prompt()); });
    layout->addWidget(row);
    layout->addWidget(section);
    window.resize(600, 150);
  }

  // The held stream is released before the wait. Otherwise a request left held by sendHeldRequest
  // would never leave thinking, and the wait would time out.
  void TearDown() override {
    standIn.releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !PromptKeys::isProcessing(state()); }, 10000));
  }

  static QList<Voice> voices() {
    Voice voice{.id = u"voice-1"_s};
    voice.rawData.insert(u"name"_s, u"Plain and warm"_s);
    return {voice};
  }

  // The window has to be active before the focus field is set. The assertion checks that setting
  // the model's focus field really moves widget focus into the section.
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
    // The script applies to the next POST to the stream path, so it is set before sendMessage.
    // Holding before chunk 0 keeps the session in thinking until releaseHeld.
    standIn.scriptNext(
        "POST", kStream,
        {.contentType = "text/event-stream", .chunks = std::move(chunks), .holdBeforeChunk = 0});
    session->sendMessage(Prompt{.text = u"Fix it"_s});
  }

  // The window palette is refreshed for each appearance because it keeps the colour it was last
  // given. processEvents lets the widget repaint before grab. Setting light again at the end
  // leaves the next grab and test in light.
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
  std::unique_ptr<LibraryManager> library;
  std::shared_ptr<ChatViewModel> session;

  // The model, the scheduler and the session are declared before window. Since members are
  // destroyed in reverse order, the window goes first, taking the row and section it owns, while
  // what they refer to still exists.
  InputViewModel model;
  test::FakeScheduler scheduler;
  QWidget window;
  // Owned by window through its layout, so they are not deleted here.
  AdditionalInfoRow* row = nullptr;
  TextInputSection* section = nullptr;
  QStringList submitted;
};

// The voice picker open at its chip, with the focus field on it (its keys are tested with the
// whole window).
TEST_F(TextInputSectionTest, TheVoicePickerOpensAtItsChip) {
  showWithEditorFocused();
  model.toggleVoicePopover();
  EXPECT_EQ(model.focusedField(), FocusField::voicePopover);
  ASSERT_NE(row->voicePopover(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(row->voicePopover()));
  // Lets the tree picker's delayed search focus happen before the grab.
  scheduler.advance(TreePicker::kSearchFocusDelay);
  saveLightAndDark(*row->voicePopover(), u"prompt-voice-popover"_s);
  // Toggling again closes the popover, and the row drops its pointer to it.
  model.toggleVoicePopover();
  EXPECT_EQ(row->voicePopover(), nullptr);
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
  // The screenshot and the two library documents give the context row chips for the picture.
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

  // The click goes to the section's callback, which records "Tighten". The prompt is then cleared
  // so the later placeholder checks see an empty editor.
  QTest::mouseClick(section->submitButton(), Qt::LeftButton);
  EXPECT_EQ(submitted, QStringList{u"Tighten"_s});
  model.setPrompt(QString());

  sendHeldRequest({sse("message", {{"delta", "Done."}}), sse("done", {})});
  // Because the stream is held, the state is thinking straight after sending.
  ASSERT_EQ(state(), ChatState::thinking);
  EXPECT_EQ(section->placeholderText(), u"Sending..."_s);
  EXPECT_FALSE(section->isEnabled());
  EXPECT_FALSE(section->hasFocus());
  EXPECT_FALSE(section->isSubmitButtonPresented());
  QTest::mouseClick(section->submitButton(), Qt::LeftButton);
  EXPECT_EQ(submitted.size(), 1) << "a fading button takes no clicks";
  // The grab waits for the button's fade-out to finish.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !section->submitButton()->isVisible(); }, 5000));
  saveLightAndDark(window, u"prompt-input-sending"_s);

  // Releasing the stream delivers the message and done events, which take the session back to
  // idle.
  standIn.releaseHeld();
  ASSERT_TRUE(QTest::qWaitFor([&] { return state() == ChatState::idle; }, 10000));
  EXPECT_EQ(section->placeholderText(), u"Type anything to Velto"_s);
  EXPECT_TRUE(section->isEnabled());
  EXPECT_TRUE(section->isSubmitButtonPresented());
}

// A rich paste arrives as its text: the plain form when there is one, else the HTML's text.
TEST_F(TextInputSectionTest, ARichPasteArrivesAsText) {
  showWithEditorFocused();
  // The clipboard takes ownership of each QMimeData, so none of them is deleted here.
  auto* htmlOnly = new QMimeData;
  htmlOnly->setHtml(u"<p><b>Bold</b> move</p>"_s);
  QGuiApplication::clipboard()->setMimeData(htmlOnly);
  section->paste();
  EXPECT_EQ(model.prompt(), u"Bold move"_s);

  auto* both = new QMimeData;
  both->setHtml(u"<i>rich</i>"_s);
  both->setText(u" and plain"_s);
  QGuiApplication::clipboard()->setMimeData(both);
  // The plain form " and plain" is pasted, not "rich", and it lands after the earlier text.
  section->paste();
  EXPECT_EQ(model.prompt(), u"Bold move and plain"_s);
  EXPECT_FALSE(section->document()->toHtml().contains(u"<b>"_s));
}

}  // namespace
}  // namespace velto
