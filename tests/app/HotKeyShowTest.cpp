// The program as `main` builds it (over a simulated desktop) against the stand-in: at the hot key
// the field typed in is remembered before the screen's picture is taken, and the prompt window
// shows before the picture's file is written.
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include "SimulatedProgram.h"
#include "StandIn.h"
#include "TestSupport.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

TEST(HotKeyShow, TheFieldIsRememberedBeforeThePictureAndTheWindowShowsBeforeItsFile) {
  standin::StandIn standIn;
  test::SimulatedProgram sim;
  ASSERT_TRUE(sim.startSignedIn(standIn));
  FloatingWindowController& prompt = sim.services().promptWindow();
  SimTextField& typedIn = sim.desktop.open(u"Mousepad"_s, AttributedText(u"Dear team,"_s), 10);
  SimTextField& elsewhere = sim.desktop.open(u"gedit"_s, AttributedText(u"Elsewhere"_s), 0);
  sim.desktop.focus(&typedIn);
  // The user goes on to another window while the picture is taken.
  sim.screen.whileTaking = [&] { sim.desktop.focus(&elsewhere); };

  // A large screen: its picture takes a while to scale and encode.
  sim.screen.screenSize = {6000, 4000};
  std::optional<QUrl> screenshot;
  bool writtenWhenShown = true;
  QObject::connect(&prompt, &FloatingWindowController::windowShown, [&] {
    screenshot = prompt.screenshotURL();
    writtenWhenShown = screenshot && QFile::exists(screenshot->toLocalFile());
  });
  ASSERT_TRUE(sim.hotKeys.release());
  ASSERT_TRUE(QTest::qWaitFor([&] { return screenshot.has_value(); }, 10000));
  EXPECT_FALSE(writtenWhenShown) << "the window waited for the screenshot's file";
  EXPECT_EQ(sim.screen.captures, 1);

  ASSERT_TRUE(QTest::qWaitFor([&] { return !prompt.isShowing(); }, 10000));
  const auto session = prompt.chatViewModel();
  ASSERT_TRUE(session->initialDocument());
  EXPECT_EQ(session->initialDocument()->text(), u"Dear team,"_s)
      << "the field typed in when the key was released is read";
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(screenshot->toLocalFile()); }, 10000));
  sim.program.reset();
  test::runQueued();
}

}  // namespace
}  // namespace velto
