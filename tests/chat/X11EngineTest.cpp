// The engine end to end on a real X display (Xvfb with openbox under .ci/run): a real editor's
// field is captured, a prompt goes to the stand-in, its edits are accepted and applied, and the
// result is written back into the editor.
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "AccountFixture.h"
#include "RedlineCases.h"
#include "TestSupport.h"
#include "X11FieldPreparation.h"
#include "X11TestDesktop.h"
#include "app/AppServices.h"
#include "chat/ChatViewModel.h"
#include "chat_model/AttributedTextClipboard.h"
#include "platform/sim/MemoryLoginItemService.h"
#include "platform/sim/RecordingWindowPlacement.h"
#include "platform/sim/SimHotKeyService.h"
#include "platform/sim/SimScreenCapture.h"
#include "platform/x11/AtSpiBus.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11FocusProbe.h"
#include "platform/x11/X11KeySender.h"
#include "platform/x11/X11PermissionProbe.h"

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/keysym.h>

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using standin::StandIn;

// The stand-in's editor fixes the spelling, the doubled word and the sentence start.
const QString kFinalFirstLine = u"The cat sat on the mat."_s;

// The program's services over the real desktop, as main composes them, with the stand-in
// for the hosted services and the fixture's secret store and browser.
class X11EngineTest : public test::AccountFixture {
 protected:
  void SetUp() override {
    storeSession(StandIn::kTestUserId);
    const QString settingsFile = folder.filePath(u"velto.conf"_s);
    test::writeSetting(settingsFile, Settings::kAuthProjectUrl, test::toQ(standIn.baseUrl()));
    test::writeSetting(settingsFile, Settings::kAuthAnonKey, test::toQ(standIn.anonKey()));
    test::writeSetting(settingsFile, Settings::kBackendBaseUrl, test::toQ(standIn.apiBaseUrl()));
    services = std::make_unique<AppServices>(
        DesktopPorts{store, browser, clipboard, keys, probe, permissions, screen, hotKeys,
                     loginItem, windows},
        settingsFile);
    restored =
        std::make_unique<QSignalSpy>(&services->account(), &AuthenticationManager::sessionRestored);
    waitUntilRestored();
  }

  // Captures the active editor, answers a prompt, accepts everything and applies it; the final
  // document, or nothing when a step failed the test. `reviewed` is what the review showed then.
  std::optional<AttributedText> runEngine(const QString& instruction = u"Fix the typos"_s,
                                          QString* reviewed = nullptr) {
    services->storedFocus().storeFocusedElement();
    TargetWindow& target = services->targetWindow();
    const auto captured = test::await(target.capture());
    EXPECT_TRUE(captured && (captured->text || captured->caretOffset));
    if (!captured) return std::nullopt;

    // The prompt window comes to the front, as it does after the capture.
    QWidget prompt;
    prompt.resize(400, 300);
    prompt.show();
    probe.activate(prompt.winId());
    test::waitUntil([&] {
      const auto focused = probe.focusedElement();
      return focused && focused->window == prompt.winId();
    });

    int returned = 0;
    auto session = ChatViewModel::create(services->backend(), services->library(),
                                         ChatDesktop{target, [&] { ++returned; }});
    if (!session->landCapture(captured, ChatViewModel::Landing::show)) {
      ADD_FAILURE() << "the capture gave no document";
      return std::nullopt;
    }
    session->sendMessage(Prompt{.text = instruction});
    EXPECT_TRUE(
        test::waitUntil([&] { return session->currentChatState() == ChatState::reviewing; }));
    session->acceptAllEdits();
    if (reviewed) *reviewed = test::reviewedText(*session->currentRedlineDocument());
    test::await(session->applyChanges());
    EXPECT_TRUE(test::waitUntil([&] { return returned == 1; }));
    EXPECT_EQ(session->documentVersions().size(), 1);
    return session->documentVersions().isEmpty()
               ? std::nullopt
               : std::optional(session->documentVersions().first().document);
  }

  // gedit's field as the accessibility bus reads it.
  QString geditText(const test::DesktopApp& gedit) {
    const auto state = preparer.stateOf(gedit.pid());
    return state ? state->text : u"(no field on the bus)"_s;
  }

  // What the clipboard offers to another application now, as text.
  static QString clipboardText() {
    return QString::fromUtf8(test::readClipboardOutside(u"text/plain"_s).value_or(QByteArray()));
  }

  QTemporaryDir folder;
  X11Clipboard clipboard;
  X11KeySender keys;
  X11FocusProbe probe;
  X11PermissionProbe permissions;
  SimScreenCapture screen;
  SimHotKeyService hotKeys;
  MemoryLoginItemService loginItem;
  RecordingWindowPlacement windows;
  AtSpiBus bus;
  test::FieldPreparer preparer{clipboard, bus};
  std::unique_ptr<AppServices> services;
};

TEST_F(X11EngineTest, QtEditorGetsTheFinalTextWithItsFormatting) {
  test::TestEditor editor(u"<p><b>teh</b> cat sat on on the mat.</p><p>second line stays.</p>"_s,
                          9);
  ASSERT_TRUE(editor.startAndWaitUntilActive());
  const auto final = runEngine();
  ASSERT_TRUE(final);
  EXPECT_TRUE(final->text().startsWith(kFinalFirstLine));

  std::optional<test::TestEditor::State> state;
  ASSERT_TRUE(test::waitUntil([&] {
    state = editor.state();
    return state && state->text == final->text();
  })) << (state ? state->text.toStdString() : "no state");
  EXPECT_TRUE(state->html.contains(u"font-weight:700"_s)) << "the bold of the first block stays";
  EXPECT_EQ(clipboardText(), final->text()) << "the clipboard keeps the applied document";
}

TEST_F(X11EngineTest, MousepadGetsTheFinalText) {
  if (QStandardPaths::findExecutable(u"mousepad"_s).isEmpty()) GTEST_SKIP() << "no mousepad";
  QFile file(folder.filePath(u"document.txt"_s));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("teh cat sat on on the mat.\nsecond line stays.");
  file.close();
  auto editor = test::mousepad(file.fileName(), 1, 4);
  ASSERT_TRUE(editor->startAndWaitUntilActive());
  const auto final = runEngine();
  ASSERT_TRUE(final);
  const QString expected = QString(final->text()).replace(u"\r\n"_s, u"\n"_s);
  EXPECT_TRUE(expected.startsWith(kFinalFirstLine));

  // Read the field back as a copy gives it.
  QString content;
  ASSERT_TRUE(test::waitUntil(
      [&] {
        clipboard.clear();
        test::await(keys.press(Shortcut::selectAll));
        keys.release(Shortcut::selectAll);
        QTest::qWait(100);
        test::await(keys.press(Shortcut::copy));
        keys.release(Shortcut::copy);
        QTest::qWait(200);
        content = clipboardText().replace(u"\r\n"_s, u"\n"_s);
        return content == expected;
      },
      std::chrono::seconds(15)))
      << content.toStdString();
}

// An empty document asked for a closing line: the field gets exactly the line the review showed,
// no placeholder space and no line break of ours.
TEST_F(X11EngineTest, AnEmptyGeditFieldGetsExactlyTheLineTheReviewShowed) {
  if (QStandardPaths::findExecutable(u"gedit"_s).isEmpty()) GTEST_SKIP() << "no gedit";
  auto gedit = test::fields::gedit.start(folder);
  ASSERT_TRUE(gedit->startAndWaitUntilActive());
  ASSERT_TRUE(test::waitUntil([&] { return geditText(*gedit).isEmpty(); }));
  QString reviewed;
  const auto final = runEngine(u"add a closing line"_s, &reviewed);
  ASSERT_TRUE(final);
  EXPECT_EQ(reviewed, u" Thank you for reading."_s);
  EXPECT_EQ(final->text(), reviewed);
  QString content;
  EXPECT_TRUE(test::waitUntil([&] { return (content = geditText(*gedit)) == reviewed; }))
      << test::shown(content).toStdString();
}

// The table of decided edits, each written into gedit as Apply writes it and read back from the
// field: the field holds what the review showed, character for character.
TEST_F(X11EngineTest, GeditHoldsWhatTheReviewShowed) {
  if (QStandardPaths::findExecutable(u"gedit"_s).isEmpty()) GTEST_SKIP() << "no gedit";
  auto gedit = test::fields::gedit.start(folder);
  ASSERT_TRUE(gedit->startAndWaitUntilActive());
  TargetWindow& target = services->targetWindow();
  for (const test::RedlineCase& c : test::redlineCases()) {
    SCOPED_TRACE(c.name);
    // The document, as the user left it.
    if (c.document.isEmpty()) {
      test::typeChord({XK_Control_L}, XK_a);
      test::typeChord({}, XK_Delete);
    } else {
      services->storedFocus().storeFocusedElement();
      const QList<ClipboardRepresentation> item = clipboardItem(AttributedText(c.document));
      ASSERT_TRUE(test::await(target.writeBack(item)));
    }
    QString content;
    ASSERT_TRUE(test::waitUntil([&] { return (content = geditText(*gedit)) == c.document; }))
        << test::shown(content).toStdString();

    services->storedFocus().storeFocusedElement();
    const auto captured = test::await(target.capture());
    ASSERT_TRUE(captured) << captured.error().description().toStdString();
    const std::optional<AttributedText> document = ChatViewModel::capturedDocument(captured);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->text(), c.document) << test::shown(document->text()).toStdString();
    const RedlineDocument redline(*document, c.edits,
                                  DocumentTextProcessor::makeTextBlocks(*document).blocks);
    const QString reviewed = test::reviewedText(redline);

    const QList<ClipboardRepresentation> item = clipboardItem(redline.finalAttributedText());
    ASSERT_TRUE(test::await(target.writeBack(item)));
    EXPECT_TRUE(test::waitUntil([&] { return (content = geditText(*gedit)) == reviewed; }))
        << "the review showed " << test::shown(reviewed).toStdString() << ", the field holds "
        << test::shown(content).toStdString();
  }
}

}  // namespace
}  // namespace velto
