#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>

#include <QTimer>

#include "TestSupport.h"
#include "X11TestDesktop.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11KeySender.h"

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

Display* display() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

QCoro::Task<bool> stroke(KeySender& keys, Shortcut shortcut) {
  const auto pressed = co_await keys.press(shortcut);
  co_return pressed.has_value() && keys.release(shortcut);
}

class X11KeySenderTest : public testing::Test {
 protected:
  bool send(Shortcut shortcut) { return test::await(stroke(keys_, shortcut)); }

  // Waits until the editor's text is the expected one; the text it has otherwise.
  QString textBecomes(test::TestEditor& editor, const QString& expected) {
    QString text;
    test::waitUntil(
        [&] {
          text = editor.state().value_or(test::TestEditor::State{}).text;
          return text == expected;
        },
        5s);
    return text;
  }

  X11Clipboard clipboard_;
  X11KeySender keys_;
};

TEST_F(X11KeySenderTest, SendsEachShortcutToTheFocusedWindow) {
  test::TestEditor editor(u"<p>Hello world</p>"_s, 5);
  ASSERT_TRUE(editor.startAndWaitUntilActive());
  clipboard_.writeText(u"X"_s);

  ASSERT_TRUE(send(Shortcut::paste));
  EXPECT_EQ(textBecomes(editor, u"HelloX world"_s), u"HelloX world"_s);
  ASSERT_TRUE(send(Shortcut::undo));
  EXPECT_EQ(textBecomes(editor, u"Hello world"_s), u"Hello world"_s);

  ASSERT_TRUE(send(Shortcut::selectAll));
  ASSERT_TRUE(test::waitUntil([&] {
    const auto state = editor.state();
    return state && state->anchor == 0 && state->caret == 11;
  }));
  ASSERT_TRUE(send(Shortcut::copy));
  EXPECT_TRUE(test::waitUntil([&] { return clipboard_.readText() == u"Hello world"_s; }));

  // Shift and an arrow: the caret moves one character, the selection's other end stays.
  ASSERT_TRUE(send(Shortcut::selectLeft));
  EXPECT_TRUE(test::waitUntil([&] {
    const auto state = editor.state();
    return state && state->anchor == 0 && state->caret == 10;
  }));
  ASSERT_TRUE(send(Shortcut::selectRight));
  ASSERT_TRUE(send(Shortcut::selectRight));
  EXPECT_TRUE(test::waitUntil([&] {
    const auto state = editor.state();
    return state && state->anchor == 0 && state->caret == 11;
  })) << "the caret stops at the end";
  EXPECT_FALSE(test::isKeyDown(XK_Shift_L));

  // An arrow alone: the selection goes, the caret moves one character.
  ASSERT_TRUE(send(Shortcut::left));
  ASSERT_TRUE(send(Shortcut::left));
  EXPECT_TRUE(test::waitUntil([&] {
    const auto state = editor.state();
    return state && state->anchor == state->caret && state->caret < 11;
  }));
  const qsizetype before = editor.state()->caret;
  ASSERT_TRUE(send(Shortcut::right));
  EXPECT_TRUE(test::waitUntil([&] {
    const auto state = editor.state();
    return state && state->anchor == before + 1 && state->caret == before + 1;
  }));
  EXPECT_FALSE(test::isKeyDown(XK_Control_L));
}

// The hot key's Shift still down would turn the undo into Ctrl+Shift+Z, a redo.
TEST_F(X11KeySenderTest, LetsHeldModifiersComeUpBeforeTheShortcut) {
  struct Case {
    const char* name;
    std::optional<std::chrono::milliseconds> releasedAfter;  // by hand; never when absent
  };
  const Case cases[] = {{"released by hand meanwhile", 200ms}, {"still held", std::nullopt}};
  for (const Case& c : cases) {
    test::TestEditor editor(u"<p>Hello</p>"_s, 5);
    ASSERT_TRUE(editor.startAndWaitUntilActive()) << c.name;
    clipboard_.writeText(u"X"_s);
    ASSERT_TRUE(send(Shortcut::paste)) << c.name;
    ASSERT_EQ(textBecomes(editor, u"HelloX"_s), u"HelloX"_s) << c.name;

    test::fakeKey(XK_Shift_L, true);
    if (c.releasedAfter) {
      QTimer::singleShot(*c.releasedAfter, [] { test::fakeKey(XK_Shift_L, false); });
    }
    ASSERT_TRUE(send(Shortcut::undo)) << c.name;
    EXPECT_FALSE(test::isKeyDown(XK_Shift_L)) << c.name;
    EXPECT_EQ(textBecomes(editor, u"Hello"_s), u"Hello"_s) << c.name << ": an undo, not a redo";
    test::fakeKey(XK_Shift_L, false);
  }
}

// The core key map of every key, to compare before and after.
QList<KeySym> keyMap() {
  int first = 0, last = 0, perKey = 0;
  XDisplayKeycodes(display(), &first, &last);
  KeySym* symbols = XGetKeyboardMapping(display(), first, last - first + 1, &perKey);
  QList<KeySym> map(symbols, symbols + (last - first + 1) * perKey);
  XFree(symbols);
  return map;
}

// Puts a layout without a Latin "a" in place for the test: the key of "a" gives "ф".
class LayoutWithoutA {
 public:
  LayoutWithoutA() {
    int first = 0, last = 0;
    XDisplayKeycodes(display(), &first, &last);
    int perKey = 0;
    KeySym* symbols = XGetKeyboardMapping(display(), first, last - first + 1, &perKey);
    for (int key = first; key <= last && key_ == 0; ++key) {
      if (symbols[(key - first) * perKey] == XK_a) {
        key_ = key;
        original_ =
            QList<KeySym>(symbols + (key - first) * perKey, symbols + (key - first + 1) * perKey);
      }
    }
    XFree(symbols);
    KeySym cyrillic[] = {XK_Cyrillic_ef, XK_Cyrillic_EF};
    XChangeKeyboardMapping(display(), key_, 2, cyrillic, 1);
    XSync(display(), False);
  }
  ~LayoutWithoutA() {
    XChangeKeyboardMapping(display(), key_, static_cast<int>(original_.size()), original_.data(),
                           1);
    XSync(display(), False);
  }
  bool isInPlace() const { return key_ != 0; }

 private:
  int key_ = 0;
  QList<KeySym> original_;
};

TEST_F(X11KeySenderTest, LendsAKeyToALetterTheLayoutLacksAndGivesItBack) {
  test::TestEditor editor(u"<p>Hello world</p>"_s, 2);
  ASSERT_TRUE(editor.startAndWaitUntilActive());
  LayoutWithoutA layout;
  ASSERT_TRUE(layout.isInPlace());
  const QList<KeySym> before = keyMap();

  ASSERT_TRUE(send(Shortcut::selectAll));
  EXPECT_TRUE(keys_.isBorrowingKeys());
  EXPECT_TRUE(test::waitUntil([&] {
    const auto state = editor.state();
    return state && state->anchor == 0 && state->caret == 11;
  })) << "the editor saw Ctrl+A";
  EXPECT_TRUE(test::waitUntil([&] { return !keys_.isBorrowingKeys(); }));
  EXPECT_EQ(keyMap(), before) << "the lent key is given back";
}

// A window of the test's own on a connection of its own, with the focus, that records the key
// events it gets with their server times.
class KeyRecorder {
 public:
  KeyRecorder() : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 100, 0, 0, 0);
    XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapRaised(display_, window_);
    XSync(display_, False);
  }
  ~KeyRecorder() {
    if (!display_) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  bool hasFocus() {
    if (!display_) return false;
    return test::waitUntil([&] {
      XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
      XSync(display_, False);
      Window focused = 0;
      int revert = 0;
      XGetInputFocus(display_, &focused, &revert);
      return focused == window_;
    });
  }
  struct Key {
    bool down;
    KeySym symbol;
    Time time;
  };
  // The key events that came, once `count` of them have (or after a few seconds).
  QList<Key> keys(int count) {
    QList<Key> seen;
    test::waitUntil(
        [&] {
          while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != KeyPress && event.type != KeyRelease) continue;
            seen.append(
                Key{event.type == KeyPress, XLookupKeysym(&event.xkey, 0), event.xkey.time});
          }
          return seen.size() >= count;
        },
        5s);
    return seen;
  }

 private:
  Display* display_;
  Window window_ = 0;
};

// An arrow pressed again right after its release, with or without Shift (a check of the caret
// after the arrow that put it back): each press comes at a later server time than the release
// before it, or applications take it for the key's own repeat (AbiWord, busy, dropped such a
// Shift+Left).
TEST_F(X11KeySenderTest, AKeyPressedAgainComesLaterThanItsRelease) {
  KeyRecorder recorder;
  ASSERT_TRUE(recorder.hasFocus());
  // Many times over: a press and the release before it fall in the same millisecond now and
  // then when nothing keeps them apart.
  QList<Shortcut> strokes;
  for (int i = 0; i < 50; ++i) {
    strokes << Shortcut::left << Shortcut::selectLeft << Shortcut::selectRight << Shortcut::right;
  }
  for (const Shortcut shortcut : strokes) {
    ASSERT_TRUE(send(shortcut));
  }
  // Each shortcut's arrow down and up, and Shift's for half of them.
  const QList<KeyRecorder::Key> keys = recorder.keys(strokes.size() * 3);
  ASSERT_EQ(keys.size(), strokes.size() * 3);
  std::optional<KeyRecorder::Key> released;
  for (const KeyRecorder::Key& key : keys) {
    if (key.symbol == XK_Shift_L) continue;
    if (key.down && released && released->symbol == key.symbol) {
      EXPECT_GT(key.time, released->time) << XKeysymToString(key.symbol);
    }
    if (!key.down) released = key;
  }
}

}  // namespace
}  // namespace velto
