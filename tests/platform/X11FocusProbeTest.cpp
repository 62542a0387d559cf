/*
 * Tests X11FocusProbe against real applications on the test X display. It must report the active
 * window's process, class and instance, and map a child window or the window manager's frame to
 * its top-level client window. For windows and processes that are gone it must give an answer, not
 * an error. It also activates windows, awaits an activation and awaits the answers to pings. Each
 * test starts its own TestEditor or Mousepad, and the fixture holds a temporary folder and one
 * probe.
 */
#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <csignal>

#include "TestSupport.h"
#include "X11TestDesktop.h"
#include "platform/x11/X11FocusProbe.h"

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Qt's own Xlib connection. It needs a QGuiApplication running on the X11 platform.
Display* display() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

// XQueryTree also returns the child list, which must be freed with XFree. The parent starts at 0,
// so 0 is returned when nothing is written to it.
Window parentOf(Window window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  XQueryTree(display(), window, &root, &parent, &children, &count);
  if (children) XFree(children);
  return parent;
}

class X11FocusProbeTest : public testing::Test {
 protected:
  // True only when the probe's focused element is on exactly `window`.
  bool isActive(quint64 window) {
    const auto focused = probe_.focusedElement();
    return focused && focused->window == window;
  }

  QTemporaryDir folder_;
  X11FocusProbe probe_;
};

TEST_F(X11FocusProbeTest, TellsTheActiveWindowItsProcessAndItsClass) {
  QFile file(folder_.filePath(u"notes.txt"_s));
  // Mousepad is given a file that exists and holds "notes", all 5 bytes written.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("notes") == 5);
  file.close();
  struct Case {
    std::unique_ptr<test::DesktopApp> app;
    QString windowClass;
    QString windowInstance;
  };
  // Each case gives the class and instance that the application's window is expected to carry.
  Case cases[] = {
      {std::make_unique<test::TestEditor>(u"<p>Hello</p>"_s), u"velto_test_editor"_s,
       u"velto_test_editor"_s},
      {test::mousepad(file.fileName(), 1, 0), u"Mousepad"_s, u"mousepad"_s},
  };
  for (Case& c : cases) {
    ASSERT_TRUE(c.app->startAndWaitUntilActive());
    const auto focused = probe_.focusedElement();
    ASSERT_TRUE(focused) << c.app->name().toStdString();
    EXPECT_EQ(focused->pid, c.app->pid());
    EXPECT_EQ(focused->windowClass, c.windowClass);
    EXPECT_EQ(focused->windowInstance, c.windowInstance);
    // A top-level client window maps to itself.
    EXPECT_EQ(probe_.clientWindowOf(focused->window), focused->window) << "a top-level window";
    EXPECT_EQ(probe_.processOf(focused->window), c.app->pid());
    EXPECT_TRUE(probe_.isRunning(c.app->pid()));
    EXPECT_FALSE(probe_.isOwnWindow(focused->window));

    // GTK gives the X input focus to a window of its own inside the top-level one.
    Window input = 0;
    int revert = 0;
    // Asks the X server which window has the input focus; that may be a child of the application's
    // top-level window.
    XGetInputFocus(display(), &input, &revert);
    EXPECT_EQ(probe_.clientWindowOf(input), focused->window) << c.app->name().toStdString();
    // Stopped before the next case, so the next application's window becomes the active one.
    c.app->stop();
  }
}

TEST_F(X11FocusProbeTest, FindsTheTopLevelWindowFromAChildOrTheWindowManagersFrame) {
  test::TestEditor editor(u"<p>Hello</p>"_s);
  ASSERT_TRUE(editor.startAndWaitUntilActive());
  const Window client = editor.window();
  // Two levels of plain windows under the editor's client window, to test that the probe climbs
  // more than one level.
  const Window child = XCreateSimpleWindow(display(), client, 0, 0, 10, 10, 0, 0, 0);
  const Window grandChild = XCreateSimpleWindow(display(), child, 0, 0, 5, 5, 0, 0, 0);
  Window frame = client;
  // Climbs until the root's direct child, which is the outermost window the window manager put
  // around the client.
  while (parentOf(frame) != DefaultRootWindow(display()))
    frame = parentOf(frame);
  ASSERT_NE(frame, client) << "openbox puts a frame around the window";

  EXPECT_EQ(probe_.clientWindowOf(client), client);
  EXPECT_EQ(probe_.clientWindowOf(child), client);
  EXPECT_EQ(probe_.clientWindowOf(grandChild), client);
  EXPECT_EQ(probe_.clientWindowOf(frame), client);
  // The root window belongs to no client, so the probe gives 0.
  EXPECT_EQ(probe_.clientWindowOf(DefaultRootWindow(display())), 0u);
  XDestroyWindow(display(), child);
  // XSync makes the server destroy the child, and with it the grandchild, before the probe asks
  // about it.
  XSync(display(), False);
  EXPECT_EQ(probe_.clientWindowOf(grandChild), 0u) << "gone with its parent";
}

TEST_F(X11FocusProbeTest, AWindowOrProcessThatIsGoneIsAnAnswerNotAnError) {
  test::TestEditor editor(u"<p>Hello</p>"_s);
  ASSERT_TRUE(editor.startAndWaitUntilActive());
  const quint64 window = editor.window();
  const qint64 pid = editor.pid();
  editor.stop();

  // A stopped process and its window go away asynchronously, so the test waits until the window
  // has no process.
  EXPECT_TRUE(test::waitUntil([&] { return !probe_.processOf(window); }));
  EXPECT_FALSE(probe_.isRunning(pid));
  EXPECT_FALSE(probe_.activate(window));
  EXPECT_FALSE(probe_.isOwnWindow(window));
  EXPECT_EQ(probe_.clientWindowOf(window), 0u);
  // An id that never named a window gives no process and raises no error.
  EXPECT_FALSE(probe_.processOf(0x1fffff0));  // never was a window
  EXPECT_TRUE(probe_.isRunning(QCoreApplication::applicationPid()));
}

TEST_F(X11FocusProbeTest, ActivatesAnotherApplicationsWindowAndOurOwn) {
  // The third argument tells the two editors apart. `second`, started last, is the active one
  // afterwards.
  test::TestEditor first(u"<p>first</p>"_s, 0, u"first"_s);
  ASSERT_TRUE(first.startAndWaitUntilActive());
  test::TestEditor second(u"<p>second</p>"_s, 0, u"second"_s);
  ASSERT_TRUE(second.startAndWaitUntilActive());

  EXPECT_TRUE(probe_.activate(first.window()));
  EXPECT_TRUE(test::waitUntil([&] { return isActive(first.window()); }));

  QWidget own;
  own.setWindowTitle(u"Velto"_s);
  own.resize(200, 100);
  own.show();
  // Waits until the probe can find a process for the newly shown widget's window before it asks
  // about it.
  ASSERT_TRUE(test::waitUntil([&] { return probe_.processOf(own.winId()).has_value(); }));
  EXPECT_TRUE(probe_.isOwnWindow(own.winId()));
  EXPECT_TRUE(probe_.activate(own.winId()));
  EXPECT_TRUE(test::waitUntil([&] { return isActive(own.winId()); }));
  EXPECT_TRUE(probe_.activate(second.window()));
  EXPECT_TRUE(test::waitUntil([&] { return isActive(second.window()); }));
}

TEST_F(X11FocusProbeTest, AwaitsTheActivationOfAWindow) {
  test::TestEditor first(u"<p>first</p>"_s, 0, u"first"_s);
  ASSERT_TRUE(first.startAndWaitUntilActive());
  test::TestEditor second(u"<p>second</p>"_s, 0, u"second"_s);
  ASSERT_TRUE(second.startAndWaitUntilActive());

  // `second` is already active, so the task is ready at once, with no waiting.
  QCoro::Task<bool> already = probe_.awaitActive(second.window(), 10s);
  EXPECT_TRUE(already.isReady());
  EXPECT_TRUE(test::await(std::move(already)));

  QCoro::Task<bool> activation = probe_.awaitActive(first.window(), 10s);
  // Not ready before activate() is called, so the task must be resolved by the activation itself.
  EXPECT_FALSE(activation.isReady());
  ASSERT_TRUE(probe_.activate(first.window()));
  EXPECT_TRUE(test::await(std::move(activation)));
  EXPECT_TRUE(isActive(first.window()));

  // With nothing activating `second`, the 200 ms wait ends false.
  EXPECT_FALSE(test::await(probe_.awaitActive(second.window(), 200ms))) << "nobody activates it";
}

// A window's application has handled what reached it once it answers pings; one that is stopped
// does not answer, one whose window takes no pings cannot be asked. Velto hears the answers on
// the root window only while it waits for one.
TEST_F(X11FocusProbeTest, AwaitsTheAnswersToPingsOfAnotherApplicationsWindow) {
  test::TestEditor editor(u"<p>Hello</p>"_s);
  ASSERT_TRUE(editor.startAndWaitUntilActive());
  const quint64 window = editor.window();
  // your_event_mask is the mask this connection selected on the root window. Comparing it before
  // and after shows the probe put Qt's selection back.
  const auto rootMask = [] {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display(), DefaultRootWindow(display()), &attributes);
    return attributes.your_event_mask;
  };
  const long maskBefore = rootMask();

  EXPECT_EQ(test::await(probe_.awaitHandled(window, 3, 5s)), std::optional<bool>(true));
  // SIGSTOP freezes the editor, so pings to its window go unanswered until SIGCONT.
  ASSERT_EQ(::kill(static_cast<pid_t>(editor.pid()), SIGSTOP), 0);
  EXPECT_EQ(test::await(probe_.awaitHandled(window, 1, 300ms)), std::optional<bool>(false))
      << "a stopped application answers nothing";
  // Resumed before the next call, which must see the answers again.
  ASSERT_EQ(::kill(static_cast<pid_t>(editor.pid()), SIGCONT), 0);
  EXPECT_EQ(test::await(probe_.awaitHandled(window, 2, 5s)), std::optional<bool>(true));
  EXPECT_EQ(rootMask(), maskBefore) << "the root window's mask is Qt's again";

  // XCreateSimpleWindow sets no window-manager protocols on the window, so it has no ping to
  // answer.
  const Window plain =
      XCreateSimpleWindow(display(), DefaultRootWindow(display()), 0, 0, 10, 10, 0, 0, 0);
  // XSync makes the window exist on the server before the probe pings it.
  XSync(display(), False);
  EXPECT_EQ(test::await(probe_.awaitHandled(plain, 1, 1s)), std::nullopt)
      << "a window that takes no pings";
  XDestroyWindow(display(), plain);
  XSync(display(), False);
  EXPECT_EQ(test::await(probe_.awaitHandled(plain, 1, 1s)), std::nullopt) << "a window gone";
}

}  // namespace
}  // namespace velto
