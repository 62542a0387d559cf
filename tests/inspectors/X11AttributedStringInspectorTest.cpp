// The attributed-string inspector on a real X display (Xvfb with openbox): our Qt rich-text
// editor read through the real clipboard, XTest keys and the window manager.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "FakeTokenProvider.h"
#include "InspectorsTestSupport.h"
#include "TestSupport.h"
#include "X11TestDesktop.h"
#include "capture/AccessibilityManager.h"
#include "capture/ScreenshotManager.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "core/Scheduler.h"
#include "inspectors/attributed_string/AttributedStringDebugController.h"
#include "inspectors/attributed_string/AttributedStringDebugView.h"
#include "inspectors/attributed_string/AttributedStringDebugViewModel.h"
#include "platform/sim/SimScreenCapture.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11FocusProbe.h"
#include "platform/x11/X11KeySender.h"
#include "platform/x11/X11PermissionProbe.h"
#include "service/BackendAPIClient.h"

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/keysym.h>

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using test::kRichCaret;
using test::kRichHtml;
using test::kRichText;

const QList<ClipboardRepresentation> kUserClipboard{{u"text/plain"_s, "the user's own text"},
                                                    {u"text/html"_s, "<b>the user's own</b> text"}};

class X11AttributedStringInspectorTest : public testing::Test {
 protected:
  bool isActive(quint64 window) {
    const auto focused = probe.focusedElement();
    return focused && focused->window == window;
  }

  QTemporaryDir folder;
  X11Clipboard clipboard;
  X11KeySender keys;
  X11FocusProbe probe;
  X11PermissionProbe permissions;
  SimScreenCapture screen;
  test::FakeTokenProvider tokens{u"token"_s};
  BackendAPIClient backend{QUrl(u"http://127.0.0.1:9"_s), tokens};
  ScreenshotManager screenshots{screen, permissions, folder.filePath(u"shots"_s)};
  AccessibilityManager capture{clipboard, keys, probe, {}};
  NotificationCenter notifications;
  AttributedStringDebugController controller{notifications,
                                             {clipboard, keys, probe, permissions, capture, {}},
                                             backend,
                                             screenshots,
                                             QtScheduler::shared()};
};

// The post reads the editor with its runs and caret and leaves the editor and the clipboard as
// they were; Capture Text, pressed with the inspector in front, reads the editor again and types
// nothing into the inspector.
TEST_F(X11AttributedStringInspectorTest, ReadsTheEditorAndReadsItAgainFromTheButton) {
  test::ClipboardOwnerApp owner(folder, kUserClipboard);
  ASSERT_TRUE(owner.takesClipboard());
  test::TestEditor editor(kRichHtml, kRichCaret);
  ASSERT_TRUE(editor.startAndWaitUntilActive());
  const auto before = editor.state();
  ASSERT_TRUE(before);

  QSignalSpy shown(&controller, &AttributedStringDebugController::windowShown);
  notifications.post(notification::kShowAttributedStringDebugWindow);
  ASSERT_TRUE(shown.count() > 0 || shown.wait(15000));
  AttributedStringDebugView& view = *controller.view();
  ASSERT_TRUE(view.attributedString());
  EXPECT_EQ(view.attributedString()->text(), kRichText);
  EXPECT_EQ(view.cursorPosition(), kRichCaret);
  const qsizetype bold = kRichText.indexOf(u"bold"_s);
  EXPECT_TRUE(std::ranges::any_of(view.attributes(), [bold](const AttributeInfo& row) {
    return row.attributeName == attr::bold && row.range.location == bold && row.range.length == 4;
  })) << "the bold run";
  const auto after = editor.state();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->text, before->text);
  EXPECT_EQ(after->caret, before->caret);
  for (const auto& [type, bytes] : kUserClipboard) {
    EXPECT_EQ(test::readClipboardOutside(type), bytes) << type.toStdString();
  }
  QWidget* window = controller.window();
  ASSERT_TRUE(test::waitUntil([&] { return isActive(window->winId()); }));
  test::saveInBothAppearances(view, u"x11-attributed-string-inspector"_s);

  // The developer types into the editor, comes back and leaves the keyboard focus in the
  // inspector's prompt field, where a capture of the window in front would paste its marker.
  probe.activate(editor.window());
  ASSERT_TRUE(test::waitUntil([&] { return editor.isActive(); }));
  QTest::qWait(100);
  test::fakeKey(XK_x, true);
  test::fakeKey(XK_x, false);
  QString typed = kRichText;
  typed.insert(kRichCaret, u'x');
  ASSERT_TRUE(test::waitUntil([&] {
    const auto state = editor.state();
    return state && state->text == typed;
  }));
  view.setSelectedTab(AttributedStringDebugView::llmRedlineTab);
  probe.activate(window->winId());
  ASSERT_TRUE(test::waitUntil([&] { return isActive(window->winId()); }));
  auto* prompt = view.findChild<QLineEdit*>(u"prompt"_s);
  ASSERT_NE(prompt, nullptr);
  prompt->setFocus();

  QSignalSpy finished(&view, &AttributedStringDebugView::captureFinished);
  view.findChild<QPushButton*>(u"captureText"_s)->click();
  ASSERT_TRUE(finished.count() > 0 || finished.wait(15000));
  ASSERT_TRUE(view.attributedString());
  EXPECT_EQ(view.attributedString()->text(), typed);
  EXPECT_EQ(view.cursorPosition(), kRichCaret + 1);
  EXPECT_EQ(view.viewModel().attributedString(), view.attributedString());
  EXPECT_EQ(prompt->text(), QString()) << "nothing pasted into the inspector";
  EXPECT_EQ(view.viewModel().userPrompt(), QString());
  EXPECT_TRUE(test::waitUntil([&] { return isActive(window->winId()); }))
      << "the inspector comes forward again";
  const auto last = editor.state();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->text, typed) << "the editor keeps its text";
  for (const auto& [type, bytes] : kUserClipboard) {
    EXPECT_EQ(test::readClipboardOutside(type), bytes) << type.toStdString();
  }
  editor.stop();
}

}  // namespace
}  // namespace velto
