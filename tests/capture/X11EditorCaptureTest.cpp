// The capture and the stored focus against real editors on an X display (Xvfb with openbox under
// .ci/run): our Qt rich-text editor, Mousepad (GTK) and FeatherPad (Qt 5), driven through the
// real clipboard, XTest keys and the window manager.
#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <functional>
#include <iostream>

#include "TestSupport.h"
#include "X11TestDesktop.h"
#include "capture/AccessibilityManager.h"
#include "capture/LogLines.h"
#include "capture/StoredFocusManager.h"
#include "core/Log.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11FocusProbe.h"
#include "platform/x11/X11KeySender.h"
#include "platform/x11/X11PermissionProbe.h"

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/keysym.h>

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using test::kUserClipboard;

using test::kPlainCaret;
using test::kPlainCaretColumn;
using test::kPlainCaretLine;
using test::kPlainText;
using test::kRichCaret;
using test::kRichHtml;
using test::kRichText;

class RealEditorTest : public testing::Test {
 protected:
  // How to start the editor under test with its text and caret, and what it gives back.
  virtual std::unique_ptr<test::DesktopApp> startEditor() = 0;
  virtual QString expectedText() const { return kPlainText; }
  virtual qsizetype expectedCaret() const { return kPlainCaret; }
  virtual QString formatLine() const { return capture_log::fromPlain(); }
  virtual void expectFormatting(const AttributedText& text) const {
    EXPECT_EQ(text, AttributedText(text.text())) << "plain text has no attributes";
  }
  // The field's whole content as a copy gives it, read without the capture.
  QString copiedContent() {
    clipboard_.clear();
    const bool copied = test::await(selectAllAndCopy());
    EXPECT_TRUE(copied);
    QString text;
    test::waitUntil([&] {
      text = clipboard_.readText().value_or(QString());
      return !text.isEmpty();
    });
    return text;
  }

  QString plainFile() {
    QFile file(folder_.filePath(u"document.txt"_s));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kPlainText.toUtf8());
    return file.fileName();
  }

  QCoro::Task<bool> selectAllAndCopy() {
    for (const Shortcut shortcut : {Shortcut::selectAll, Shortcut::copy}) {
      const auto pressed = co_await keys_.press(shortcut);
      if (!pressed) co_return false;
      keys_.release(shortcut);
      co_await QCoro::sleepFor(100ms);
    }
    co_return true;
  }

  AccessibilityManager::Capture timedCapture(const QString& editor) {
    QElapsedTimer timer;
    timer.start();
    auto capture = test::await(manager_.getNSAttributedStringAllWithCursor());
    std::cout << "[ MEASURED ] capture of " << editor.toStdString() << ": " << timer.elapsed()
              << " ms" << std::endl;
    return capture;
  }

  void capturesTheFieldAndPutsEverythingBack(bool shiftStillHeld) {
    test::ClipboardOwnerApp owner(folder_, kUserClipboard);
    ASSERT_TRUE(owner.takesClipboard());
    auto editor = startEditor();
    ASSERT_TRUE(editor->startAndWaitUntilActive());
    const QString before = contentBefore(*editor);

    if (shiftStillHeld) test::fakeKey(XK_Shift_L, true);
    const auto capture =
        timedCapture(editor->name() + (shiftStillHeld ? u" (Shift held)"_s : u""_s));
    EXPECT_FALSE(test::isKeyDown(XK_Shift_L));
    test::fakeKey(XK_Shift_L, false);

    ASSERT_TRUE(capture.text);
    EXPECT_EQ(capture.text->text(), expectedText());
    EXPECT_EQ(capture.caretOffset, expectedCaret());
    expectFormatting(*capture.text);
    EXPECT_TRUE(log_.contains(formatLine()));
    EXPECT_TRUE(log_.contains(capture_log::undoSent()));

    // The user's clipboard, served by us now that the other application has gone.
    owner.stop();
    for (const auto& [type, bytes] : kUserClipboard) {
      EXPECT_EQ(test::readClipboardOutside(type), bytes) << type.toStdString();
    }
    EXPECT_EQ(contentAfter(*editor), before) << "the marker is gone, nothing else changed";
  }

  void returnsToTheStoredEditor() {
    auto editor = startEditor();
    ASSERT_TRUE(editor->startAndWaitUntilActive());
    StoredFocusManager stored(probe_, permissions_, {u"xterm"_s});
    stored.storeFocusedElement();
    ASSERT_TRUE(stored.getStoredElement());
    EXPECT_EQ(stored.getStoredElement()->window, editor->window());
    EXPECT_EQ(stored.getStoredElement()->pid, editor->pid());

    // Velto's prompt window takes the focus.
    QWidget prompt;
    prompt.resize(300, 200);
    prompt.show();
    ASSERT_TRUE(test::waitUntil([&] { return probe_.processOf(prompt.winId()).has_value(); }));
    probe_.activate(prompt.winId());
    ASSERT_TRUE(test::waitUntil([&] {
      const auto focused = probe_.focusedElement();
      return focused && focused->window == prompt.winId();
    }));

    ASSERT_TRUE(stored.refocusStoredElement());
    EXPECT_TRUE(test::waitUntil([&] { return editor->isActive(); }));
    // The keys reach the editor's field again, after the pause the callers make.
    QTest::qWait(100);
    const auto capture = test::await(manager_.getNSAttributedStringAllWithCursor());
    ASSERT_TRUE(capture.text);
    EXPECT_EQ(capture.text->text(), expectedText());

    editor->stop();
    EXPECT_TRUE(test::waitUntil([&] { return !stored.getStoredElement(); }));
    EXPECT_FALSE(stored.refocusStoredElement());
  }

  // Captures in a row read the same caret, and leave the field's caret in place with nothing
  // selected: a key typed next goes where the caret was. An empty field reads as one.
  void leavesTheFieldAsItWas() {
    for (const bool empty : {false, true}) {
      SCOPED_TRACE(empty ? "empty field" : "text");
      auto editor = empty ? startEmptyEditor() : startEditor();
      ASSERT_TRUE(editor->startAndWaitUntilActive());
      const QString text = empty ? QString() : expectedText();
      const qsizetype caret = empty ? 0 : expectedCaret();
      for (int round = 1; round <= 3; ++round) {
        const auto capture = timedCapture(editor->name());
        ASSERT_TRUE(capture.text) << "capture " << round;
        EXPECT_EQ(capture.text->text(), text) << "capture " << round;
        EXPECT_EQ(capture.caretOffset, caret) << "capture " << round;
      }
      test::fakeKey(XK_x, true);
      test::fakeKey(XK_x, false);
      QString typed = text;
      typed.insert(caret, u'x');
      EXPECT_TRUE(test::waitUntil([&] { return plainContent(*editor) == typed; }))
          << plainContent(*editor).toStdString();
      editor->stop();
    }
  }

  // The user's selection of the two characters after the caret, made with Shift and the arrows.
  static void selectTwoRightOfTheCaret() {
    test::fakeKey(XK_Shift_L, true);
    for (int i = 0; i < 2; ++i) {
      test::fakeKey(XK_Right, true);
      test::fakeKey(XK_Right, false);
    }
    test::fakeKey(XK_Shift_L, false);
  }

  // The marker replaces the selection, and its undo gives it back: selected again (then a copy in
  // front of a second marker brings it, and its paste is undone), or not (a Qt editor's undo
  // leaves the caret after it: its characters are selected again with Shift and the arrows). The
  // caret is where the selection began, or where it ended. The field keeps its text.
  void readsAFieldWithASelection() {
    auto editor = startEditor();
    ASSERT_TRUE(editor->startAndWaitUntilActive());
    selectTwoRightOfTheCaret();

    const auto capture = timedCapture(editor->name() + u" (selection)"_s);
    ASSERT_TRUE(capture.text);
    EXPECT_EQ(capture.text->text(), expectedText());
    ASSERT_TRUE(capture.caretOffset);
    const qsizetype caret = *capture.caretOffset;
    EXPECT_TRUE(caret == expectedCaret() || caret == expectedCaret() + 2) << caret;
    EXPECT_EQ(capture.selection, (TextRange{expectedCaret(), 2}));
    EXPECT_EQ(plainContent(*editor), expectedText());
  }

  // Velto's working copies on the clipboard (the marker, also the one put there before the undo
  // of the field's own paste) tell a clipboard manager that reads the hint to leave them out of
  // its history; the user's clipboard, put back, is offered as it was.
  void workingCopiesAreMarkedForClipboardManagers() {
    test::ClipboardOwnerApp owner(folder_, kUserClipboard);
    ASSERT_TRUE(owner.takesClipboard());
    QProcess manager;
    manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    manager.start(QStringLiteral(VELTO_CLIPBOARD_MANAGER), {});
    const auto answer = [&manager] {
      test::waitUntil([&manager] { return manager.canReadLine(); });
      return manager.readLine().trimmed();
    };
    ASSERT_EQ(answer(), "ready");
    manager.write("watch\n");
    ASSERT_EQ(answer(), "watching");
    auto editor = startEditor();
    ASSERT_TRUE(editor->startAndWaitUntilActive());
    selectTwoRightOfTheCaret();

    const auto capture = timedCapture(editor->name() + u" (clipboard manager)"_s);
    ASSERT_TRUE(capture.text);
    EXPECT_EQ(capture.selection, (TextRange{expectedCaret(), 2}));

    const QByteArray marker = AccessibilityManager::kMarker.toString().toUtf8();
    const QByteArray user = kUserClipboard.first().second;
    QList<std::pair<QByteArray, QByteArray>> offers;  // the text and the hint of each owner
    // The last offer it reads is the user's clipboard, put back.
    test::waitUntil([&] {
      while (manager.canReadLine()) {
        const QList<QByteArray> parts = manager.readLine().trimmed().split(' ');
        if (parts.size() == 3 && parts[0] == "offered") {
          const QByteArray hint = parts[2] == "-" ? parts[2] : QByteArray::fromBase64(parts[2]);
          offers.append({QByteArray::fromBase64(parts[1]), hint});
        }
      }
      return !offers.isEmpty() && offers.last().first == user;
    });
    int markers = 0;
    for (const auto& [text, hint] : offers) {
      if (text == marker) {
        ++markers;
        EXPECT_EQ(hint, "secret");
      } else if (text == user) {
        EXPECT_EQ(hint, "-") << "the user's clipboard is offered as it was";
      }
    }
    EXPECT_GT(markers, 0) << "the manager read a marker";
    ASSERT_FALSE(offers.isEmpty());
    EXPECT_EQ(offers.last().first, user);
    manager.closeWriteChannel();
    EXPECT_TRUE(manager.waitForFinished());
  }

  QString emptyFile() {
    QFile file(folder_.filePath(u"empty.txt"_s));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return file.fileName();
  }
  virtual std::unique_ptr<test::DesktopApp> startEmptyEditor() = 0;
  // The field's plain text, as the test can read it.
  virtual QString plainContent(test::DesktopApp&) { return copiedContent(); }

  // The field's content before and after the capture, as the test can read it.
  virtual QString contentBefore(test::DesktopApp&) { return expectedText(); }
  virtual QString contentAfter(test::DesktopApp&) { return copiedContent(); }

  QTemporaryDir folder_;
  X11Clipboard clipboard_;
  X11KeySender keys_;
  X11FocusProbe probe_;
  X11PermissionProbe permissions_;
  AccessibilityManager manager_{clipboard_, keys_, probe_, {u"xterm"_s}};
  Log::Capture log_;
};

// Our Qt editor keeps formatting and offers HTML; it tells its own text and HTML, so the field is
// compared exactly, formatting included.
class QtEditor : public RealEditorTest {
 protected:
  std::unique_ptr<test::DesktopApp> startEditor() override {
    return std::make_unique<test::TestEditor>(kRichHtml, kRichCaret);
  }
  QString expectedText() const override { return kRichText; }
  qsizetype expectedCaret() const override { return kRichCaret; }
  QString formatLine() const override { return capture_log::fromHtml(); }
  void expectFormatting(const AttributedText& text) const override {
    const qsizetype bold = kRichText.indexOf(u"bold"_s);
    const qsizetype italic = kRichText.indexOf(u"italic"_s);
    EXPECT_TRUE(text.attributesAt(bold).value(attr::bold).toBool());
    EXPECT_TRUE(text.attributesAt(bold + 3).value(attr::bold).toBool());
    EXPECT_FALSE(text.attributesAt(bold + 4).value(attr::bold).toBool());
    EXPECT_TRUE(text.attributesAt(italic).value(attr::italic).toBool());
    EXPECT_FALSE(text.attributesAt(0).value(attr::italic).toBool());
  }
  std::unique_ptr<test::DesktopApp> startEmptyEditor() override {
    return std::make_unique<test::TestEditor>(QString(), 0);
  }
  QString plainContent(test::DesktopApp& editor) override {
    const auto state = static_cast<test::TestEditor&>(editor).state();
    return state ? state->text : QString();
  }
  QString contentBefore(test::DesktopApp& editor) override { return stateOf(editor); }
  QString contentAfter(test::DesktopApp& editor) override { return stateOf(editor); }

 private:
  static QString stateOf(test::DesktopApp& editor) {
    const auto state = static_cast<test::TestEditor&>(editor).state();
    EXPECT_TRUE(state);
    return state ? state->text + u"\n---\n"_s + state->html : QString();
  }
};

// GTK offers plain text only, with CR LF line ends under text/plain: the capture reads
// UTF8_STRING, which keeps the document's line feeds.
class Mousepad : public RealEditorTest {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(u"mousepad"_s).isEmpty()) GTEST_SKIP() << "no mousepad";
  }
  std::unique_ptr<test::DesktopApp> startEditor() override {
    return test::mousepad(plainFile(), kPlainCaretLine, kPlainCaretColumn);
  }
  std::unique_ptr<test::DesktopApp> startEmptyEditor() override {
    return test::mousepad(emptyFile(), 1, 0);
  }
};

class FeatherPad : public RealEditorTest {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(u"featherpad"_s).isEmpty()) GTEST_SKIP() << "no featherpad";
  }
  std::unique_ptr<test::DesktopApp> startEditor() override {
    return test::featherPad(plainFile(), kPlainCaretLine, kPlainCaretColumn);
  }
  std::unique_ptr<test::DesktopApp> startEmptyEditor() override {
    return test::featherPad(emptyFile(), 1, 0);
  }
};

TEST_F(QtEditor, CaptureReadsTextCaretAndFormattingAndPutsFieldAndClipboardBack) {
  capturesTheFieldAndPutsEverythingBack(false);
}
TEST_F(QtEditor, CaptureWithShiftStillHeldIsTheSame) {
  capturesTheFieldAndPutsEverythingBack(true);
}
TEST_F(QtEditor, WorkingCopiesAreMarkedForClipboardManagers) {
  workingCopiesAreMarkedForClipboardManagers();
}
TEST_F(QtEditor, RefocusReturnsToTheStoredEditor) {
  returnsToTheStoredEditor();
}
TEST_F(QtEditor, CapturesLeaveTheFieldAsItWas) {
  leavesTheFieldAsItWas();
}
TEST_F(QtEditor, ReadsAFieldWithASelection) {
  readsAFieldWithASelection();
}

TEST_F(Mousepad, CaptureReadsTextAndCaretAndPutsFieldAndClipboardBack) {
  capturesTheFieldAndPutsEverythingBack(false);
}
TEST_F(Mousepad, CaptureWithShiftStillHeldIsTheSame) {
  capturesTheFieldAndPutsEverythingBack(true);
}
TEST_F(Mousepad, RefocusReturnsToTheStoredEditor) {
  returnsToTheStoredEditor();
}
TEST_F(Mousepad, CapturesLeaveTheFieldAsItWas) {
  leavesTheFieldAsItWas();
}
TEST_F(Mousepad, ReadsAFieldWithASelection) {
  readsAFieldWithASelection();
}

TEST_F(FeatherPad, CaptureReadsTextAndCaretAndPutsFieldAndClipboardBack) {
  capturesTheFieldAndPutsEverythingBack(false);
}
TEST_F(FeatherPad, CaptureWithShiftStillHeldIsTheSame) {
  capturesTheFieldAndPutsEverythingBack(true);
}
TEST_F(FeatherPad, RefocusReturnsToTheStoredEditor) {
  returnsToTheStoredEditor();
}
TEST_F(FeatherPad, CapturesLeaveTheFieldAsItWas) {
  leavesTheFieldAsItWas();
}
TEST_F(FeatherPad, ReadsAFieldWithASelection) {
  readsAFieldWithASelection();
}

}  // namespace
}  // namespace velto
