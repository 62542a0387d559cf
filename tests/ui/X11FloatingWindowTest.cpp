#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "TestSupport.h"
#include "X11TestDesktop.h"
#include "platform/x11/X11FocusProbe.h"
#include "platform/x11/X11WindowPlacement.h"
#include "ui/FloatingWindow.h"

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace velto::ui {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

Display* display() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

Atom atom(const char* name) {
  return XInternAtom(display(), name, False);
}

// A window's 32-bit property as the X server holds it.
QList<unsigned long> property(QWidget& window, const char* name, Atom type) {
  Atom actualType = 0;
  int format = 0;
  unsigned long items = 0, remaining = 0;
  unsigned char* data = nullptr;
  QList<unsigned long> values;
  if (XGetWindowProperty(display(), window.winId(), atom(name), 0, 64, False, type, &actualType,
                         &format, &items, &remaining, &data) == Success &&
      data && format == 32) {
    // Xlib hands 32-bit items over as longs, sign-extended.
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < items; ++i)
      values << (longs[i] & 0xFFFFFFFFUL);
  }
  if (data) XFree(data);
  return values;
}

bool isOnAllDesktops(QWidget& window) {
  return property(window, "_NET_WM_DESKTOP", XA_CARDINAL) == QList<unsigned long>{0xFFFFFFFF};
}

bool isSticky(QWidget& window) {
  return property(window, "_NET_WM_STATE", XA_ATOM).contains(atom("_NET_WM_STATE_STICKY"));
}

// The requests other clients send to the window manager, as a second connection sees them.
class WindowManagerRequests {
 public:
  WindowManagerRequests() : connection_(XOpenDisplay(DisplayString(display()))) {
    if (connection_)
      XSelectInput(connection_, DefaultRootWindow(connection_), SubstructureNotifyMask);
    if (connection_) XSync(connection_, False);
  }
  ~WindowManagerRequests() {
    if (connection_) XCloseDisplay(connection_);
  }

  // Whether a request of that type about the window, with those leading items, has arrived.
  bool received(Window window, const char* type, QList<long> items) {
    while (connection_ && XPending(connection_)) {
      XEvent event;
      XNextEvent(connection_, &event);
      if (event.type == ClientMessage) messages_.append(event.xclient);
    }
    for (const XClientMessageEvent& message : std::as_const(messages_)) {
      if (message.window != window || message.message_type != atom(type)) continue;
      bool same = true;
      for (int i = 0; i < items.size(); ++i) {
        same = same && (message.data.l[i] & 0xFFFFFFFFL) == (items[i] & 0xFFFFFFFFL);
      }
      if (same) return true;
    }
    return false;
  }

 private:
  Display* connection_;
  QList<XClientMessageEvent> messages_;
};

// The two properties, for a failure's message.
std::string describe(QWidget& window) {
  QStringList states;
  for (const unsigned long state : property(window, "_NET_WM_STATE", XA_ATOM)) {
    char* name = XGetAtomName(display(), state);
    states << QString::fromLatin1(name);
    XFree(name);
  }
  const auto desktop = property(window, "_NET_WM_DESKTOP", XA_CARDINAL);
  return QStringLiteral("_NET_WM_DESKTOP %1, _NET_WM_STATE %2")
      .arg(desktop.isEmpty() ? u"none"_s : QString::number(desktop.first(), 16), states.join(u' '))
      .toStdString();
}

class X11FloatingWindowTest : public testing::Test {
 protected:
  X11WindowPlacement placement_;
  X11FocusProbe probe_;
};

// Each time the floating window is shown, it asks before it is mapped, in its own properties;
// the window manager puts it on every desktop. (Openbox keeps "sticky" as the desktop
// 0xFFFFFFFF and leaves it out of the state it writes back.)
TEST_F(X11FloatingWindowTest, PutsTheWindowOnEveryDesktop) {
  FloatingWindow window(placement_);
  window.winId();  // the native window, not mapped yet
  ASSERT_TRUE(placement_.setOnAllDesktops(window.windowHandle()));
  EXPECT_TRUE(isOnAllDesktops(window)) << describe(window);
  EXPECT_TRUE(isSticky(window)) << describe(window);

  for (int shown = 0; shown < 2; ++shown) {
    SCOPED_TRACE(shown ? "shown again" : "shown");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(test::waitUntil([&] { return isOnAllDesktops(window); })) << describe(window);
    window.hide();
    // The window manager withdraws the hidden window and drops its desktop.
    EXPECT_TRUE(test::waitUntil([&] { return !isOnAllDesktops(window); })) << describe(window);
  }
}

// A window already on the screen asks the window manager instead.
TEST_F(X11FloatingWindowTest, AsksTheWindowManagerForAMappedWindow) {
  WindowManagerRequests requests;
  QWidget mapped;
  mapped.resize(200, 100);
  mapped.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&mapped));
  ASSERT_TRUE(
      test::waitUntil([&] { return !property(mapped, "_NET_WM_DESKTOP", XA_CARDINAL).isEmpty(); }));
  ASSERT_FALSE(isOnAllDesktops(mapped)) << describe(mapped);

  ASSERT_TRUE(placement_.setOnAllDesktops(mapped.windowHandle()));
  const Window window = mapped.winId();
  EXPECT_TRUE(
      test::waitUntil([&] { return requests.received(window, "_NET_WM_DESKTOP", {0xFFFFFFFFL}); }));
  EXPECT_TRUE(test::waitUntil([&] {
    return requests.received(window, "_NET_WM_STATE",
                             {1, static_cast<long>(atom("_NET_WM_STATE_STICKY"))});
  }));
  EXPECT_TRUE(test::waitUntil([&] { return isOnAllDesktops(mapped); })) << describe(mapped);
}

TEST_F(X11FloatingWindowTest, ShownWithoutActivatingLeavesTheActiveWindowUntilActivated) {
  test::TestEditor editor(u"<p>Hello</p>"_s);
  ASSERT_TRUE(editor.startAndWaitUntilActive());

  QList<QWindow*> activated;  // Velto's windows that took the focus, in order
  FloatingWindow window(placement_);
  QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &window,
                   [&activated](QWindow* focus) { activated.append(focus); });
  window.showWithoutActivating();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The window manager has mapped the window and drawn it.
  ASSERT_TRUE(test::waitUntil([&] { return isOnAllDesktops(window); })) << describe(window);
  EXPECT_TRUE(editor.isActive());
  // An ordinary window shown after it is activated; the window manager takes the two in order,
  // and the focus comes to Velto in order, so the floating window would have had it first.
  QWidget later;
  later.resize(200, 100);
  later.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&later));
  EXPECT_FALSE(activated.contains(window.windowHandle()));
  EXPECT_FALSE(window.isActiveWindow());

  window.activate();
  EXPECT_TRUE(test::await(probe_.awaitActive(window.winId(), 5s)));
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_FALSE(editor.isActive());
}

TEST_F(X11FloatingWindowTest, ShownItTakesTheFocus) {
  test::TestEditor editor(u"<p>Hello</p>"_s);
  ASSERT_TRUE(editor.startAndWaitUntilActive());

  FloatingWindow window(placement_);
  window.show();
  EXPECT_TRUE(test::await(probe_.awaitActive(window.winId(), 5s)));
}

// The compositing manager is whoever owns _NET_WM_CM_S<screen>.
TEST_F(X11FloatingWindowTest, TellsWhetherACompositorRuns) {
  Display* x = display();
  const Atom selection = atom(("_NET_WM_CM_S" + QByteArray::number(DefaultScreen(x))).constData());
  ASSERT_EQ(XGetSelectionOwner(x, selection), 0UL) << "a compositor runs on the test display";
  EXPECT_FALSE(placement_.hasCompositor());

  const Window owner = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(x, selection, owner, CurrentTime);
  EXPECT_TRUE(placement_.hasCompositor());
  XDestroyWindow(x, owner);
  XSync(x, False);
  EXPECT_FALSE(placement_.hasCompositor());
}

}  // namespace
}  // namespace velto::ui
