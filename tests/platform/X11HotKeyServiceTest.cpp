#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>

#include <QTest>

#include "TestSupport.h"
#include "X11TestDesktop.h"
#include "platform/x11/X11HotKeyService.h"

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace velto {
namespace {

using namespace std::chrono_literals;

// Keys as a hand presses them, with the hot key taken; counts the actions.
class X11HotKeyServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hotKeys_.registerHotKey(HotKey::defaultToggle(), [this] { ++actions_; }));
  }
  void TearDown() override {
    for (const unsigned long key : {XK_y, XK_Shift_L, XK_Control_L})
      test::fakeKey(key, false);
  }

  static void press(unsigned long key) { test::fakeKey(key, true); }
  static void release(unsigned long key) { test::fakeKey(key, false); }
  static void toggleLock(unsigned long key) {
    press(key);
    release(key);
  }

  // The actions of the keys typed so far, once their events have all come in: Pause with the
  // modifiers that are down is another hot key, typed after them. The X server sends the key
  // events in order, so once its action has run, theirs have run too.
  int actionsAfterSettling() {
    Qt::KeyboardModifiers down;
    if (test::isKeyDown(XK_Control_L)) down |= Qt::ControlModifier;
    if (test::isKeyDown(XK_Shift_L)) down |= Qt::ShiftModifier;
    bool marked = false;
    EXPECT_TRUE(marker_.registerHotKey(HotKey{Qt::Key_Pause, down}, [&marked] { marked = true; }));
    toggleLock(XK_Pause);
    EXPECT_TRUE(QTest::qWaitFor([&marked] { return marked; }, 10000));
    marker_.unregisterHotKey();
    return actions_;
  }

  X11HotKeyService hotKeys_;
  X11HotKeyService marker_;
  int actions_ = 0;
};

TEST_F(X11HotKeyServiceTest, ActsOnceOnTheReleaseHoweverTheKeysComeUp) {
  // Held for a second and a half (the hold is the user's): the key repeats, the action runs
  // once, after it comes up.
  press(XK_Control_L);
  press(XK_Shift_L);
  press(XK_y);
  QTest::qWait(1500);
  EXPECT_EQ(actionsAfterSettling(), 0);
  release(XK_y);
  release(XK_Shift_L);
  release(XK_Control_L);
  EXPECT_EQ(actionsAfterSettling(), 1);

  // The modifiers first, the letter last.
  press(XK_Control_L);
  press(XK_Shift_L);
  press(XK_y);
  release(XK_Control_L);
  release(XK_Shift_L);
  release(XK_y);
  EXPECT_EQ(actionsAfterSettling(), 2);

  // Only pressed: nothing yet. Without the modifiers: not the hot key.
  press(XK_Control_L);
  press(XK_Shift_L);
  press(XK_y);
  EXPECT_EQ(actionsAfterSettling(), 2);
  release(XK_y);
  release(XK_Shift_L);
  release(XK_Control_L);
  EXPECT_EQ(actionsAfterSettling(), 3);
  press(XK_y);
  release(XK_y);
  EXPECT_EQ(actionsAfterSettling(), 3);
}

TEST_F(X11HotKeyServiceTest, ActsWithNumLockOrCapsLockOn) {
  for (const unsigned long lock : {XK_Num_Lock, XK_Caps_Lock}) {
    const int before = actions_;
    toggleLock(lock);
    press(XK_Control_L);
    press(XK_Shift_L);
    press(XK_y);
    release(XK_y);
    release(XK_Shift_L);
    release(XK_Control_L);
    EXPECT_EQ(actionsAfterSettling(), before + 1) << XKeysymToString(lock);
    toggleLock(lock);
  }
}

TEST(X11HotKeyService, NamesAShortcutAnotherClientHolds) {
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  const HotKey hotKey{Qt::Key_U, Qt::ControlModifier | Qt::AltModifier};
  XGrabKey(other, XKeysymToKeycode(other, XK_u), ControlMask | Mod1Mask, DefaultRootWindow(other),
           False, GrabModeAsync, GrabModeAsync);
  XSync(other, False);

  X11HotKeyService hotKeys;
  const auto taken = hotKeys.registerHotKey(hotKey, [] {});
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().description(),
            QStringLiteral("Ctrl+Alt+U is in use by another application"));
  XCloseDisplay(other);

  // Once the other client lets go, it can be taken.
  EXPECT_TRUE(hotKeys.registerHotKey(hotKey, [] {}));
}

}  // namespace
}  // namespace velto
