// The engine end to end on a real X display (Xvfb with openbox under .ci/run): a real editor's
// field is captured, a prompt goes to the stand-in, its edits are accepted and applied, and the
// result is written back into the editor.
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "AccountFixture.h"
#include "TestSupport.h"
#include "X11TestDesktop.h"
#include "app/AppServices.h"
#include "chat/ChatViewModel.h"
#include "platform/sim/MemoryLoginItemService.h"
#include "platform/sim/RecordingWindowPlacement.h"
#include "platform/sim/SimHotKeyService.h"
#include "platform/sim/SimScreenCapture.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11FocusProbe.h"
#include "platform/x11/X11KeySender.h"
#include "platform/x11/X11PermissionProbe.h"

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
    {
      Settings settings(settingsFile);
      settings.setValue(Settings::kAuthProjectUrl, test::toQ(standIn.baseUrl()));
      settings.setValue(Settings::kAuthAnonKey, test::toQ(standIn.anonKey()));
      settings.setValue(Settings::kBackendBaseUrl, test::toQ(standIn.apiBaseUrl()));
    }
    services = std::make_unique<AppServices>(
        DesktopPorts{store, browser, clipboard, keys, probe, permissions, screen, hotKeys,
                     loginItem, windows},
        settingsFile);
    restored =
        std::make_unique<QSignalSpy>(&services->account(), &AuthenticationManager::sessionRestored);
    waitUntilRestored();
  }

  // Captures the active editor, answers a prompt, accepts everything and applies it; the final
  // document, or nothing when a step failed the test.
  std::optional<AttributedText> runEngine() {
    services->storedFocus().storeFocusedElement();
    TargetWindow& target = services->targetWindow();
    const auto captured = test::await(target.capture());
    EXPECT_TRUE(captured && captured->text && captured->caretOffset);
    if (!captured || !captured->text) return std::nullopt;

    // The prompt window comes to the front, as it does after the capture.
    QWidget prompt;
    prompt.resize(400, 300);
    prompt.show();
    probe.activate(prompt.winId());
    test::waitUntil([&] {
      const auto focused = probe.focusedElement();
      return focused && focused->window == prompt.winId();
    });

    PromptInputs inputs;
    int returned = 0;
    auto session = ChatViewModel::create(inputs, services->backend(), services->library(),
                                         ChatDesktop{target, [&] { ++returned; }});
    session->setInitialDocument(captured->text);
    session->setCurrentRedlineDocument(RedlineDocument(*captured->text));
    inputs.userPrompt = u"Fix the typos"_s;
    session->sendMessage();
    EXPECT_TRUE(
        test::waitUntil([&] { return session->currentChatState() == ChatState::reviewing; }));
    session->acceptAllEdits();
    test::await(session->applyChanges());
    EXPECT_TRUE(test::waitUntil([&] { return returned == 1; }));
    EXPECT_EQ(session->documentVersions().size(), 1);
    return session->documentVersions().isEmpty()
               ? std::nullopt
               : std::optional(session->documentVersions().first().document);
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

}  // namespace
}  // namespace velto
