// The program as `main` builds it (over a simulated desktop): a change of the desktop's appearance
// repaints every open window whole. The sign-in view and the permissions window, open while the
// appearance changes, show what they show when opened in the new appearance.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <array>
#include <map>

#include "Artifacts.h"
#include "SimulatedProgram.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "app/MainWindow.h"
#include "core/Log.h"
#include "ui/Palette.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using standin::StandIn;

const char* nameOf(Appearance appearance) {
  return appearance == Appearance::dark ? "dark" : "light";
}

class AppearanceChangeTest : public testing::Test {
 protected:
  static constexpr std::array kWindows = {"main-window", "permissions-manager"};

  void SetUp() override { sim.useStandIn(standIn); }

  void TearDown() override {
    sim.program.reset();
    test::runQueued();
    ui::Palette::setCurrent(Appearance::light);
  }

  // Starts the program in the appearance, nobody signed in, and opens the sign-in view and the
  // permissions window.
  void openIn(Appearance appearance) {
    sim.program.reset();
    sim.appearance.setAppearance(appearance);
    sim.start();
    VeltoApp& app = sim.program->app();
    for (const char* id : kWindows)
      app.open(QString::fromLatin1(id));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          auto* main = qobject_cast<MainWindow*>(app.window(u"main-window"_s));
          return main && main->route() == MainRoute::signIn;
        },
        15000));
    for (const char* id : kWindows)
      ASSERT_TRUE(QTest::qWaitForWindowExposed(window(id))) << id;
    settle();
  }

  QWidget* window(const char* id) const {
    return sim.program->app().window(QString::fromLatin1(id));
  }

  // The paints asked for so far are done (an update request waits behind the queued calls).
  static void settle() {
    test::runQueued();
    QCoreApplication::sendPostedEvents();
  }

  // What the window system shows of the window: what was painted into it, not a new drawing.
  QImage shown(const char* id) const {
    QWidget* open = window(id);
    return open->screen()->grabWindow(open->winId()).toImage();
  }

  void save(const QImage& picture, const char* id, const char* how, Appearance appearance) {
    EXPECT_TRUE(test::saveArtifact(
        picture, u"appearance-%1-%2-%3"_s.arg(QLatin1String(id), QLatin1String(how),
                                              QLatin1String(nameOf(appearance)))));
  }

  StandIn standIn;
  test::SimulatedProgram sim;
  Log::Capture log;
};

// Opened dark, then opened light and switched to dark and back: each switch shows what opening
// in that appearance showed.
TEST_F(AppearanceChangeTest, OpenWindowsRepaintWholeOnAChange) {
  std::map<Appearance, std::map<std::string, QImage>> opened;
  for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
    ASSERT_NO_FATAL_FAILURE(openIn(appearance));
    for (const char* id : kWindows) {
      opened[appearance][id] = shown(id);
      save(opened[appearance][id], id, "opened", appearance);
    }
  }
  for (const char* id : kWindows)
    ASSERT_NE(opened[Appearance::dark][id], opened[Appearance::light][id]) << id;

  for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
    SCOPED_TRACE(nameOf(appearance));
    sim.appearance.setAppearance(appearance);
    settle();
    for (const char* id : kWindows) {
      const QImage switched = shown(id);
      save(switched, id, "switched", appearance);
      EXPECT_TRUE(switched == opened[appearance][id])
          << id << ": what the change painted differs from the window opened in it";
    }
  }
}

}  // namespace
}  // namespace velto
