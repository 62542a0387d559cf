#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <optional>

#include "Artifacts.h"
#include "ProgramHome.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "X11TestDesktop.h"

// Runs on a display of its own with two monitors side by side (with-own-display.sh): a
// 1280 × 800 one on the left, the primary, and a small 800 × 600 one on its right.

namespace velto {
namespace {

using test::run;

const QRect kLeft(0, 0, 1280, 800);
const QRect kSmall(1280, 0, 800, 600);

// The prompt window (the one frameless 600-wide window of class velto) as xdotool sees it.
std::optional<QRect> promptWindow() {
  const QStringList ids =
      run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--class"), QStringLiteral("velto")})
          .split(u'\n', Qt::SkipEmptyParts);
  for (const QString& id : ids) {
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id.trimmed()});
    const auto number = [&](const QString& name) {
      return info.section(name, 1).section(u'\n', 0, 0).trimmed().toInt();
    };
    const QRect shown(number(QStringLiteral("Absolute upper-left X:")),
                      number(QStringLiteral("Absolute upper-left Y:")),
                      number(QStringLiteral("Width:")), number(QStringLiteral("Height:")));
    if (shown.width() == 600) return shown;
  }
  return std::nullopt;
}

class X11ScreensTest : public testing::Test {
 protected:
  void SetUp() override {
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2) << "Qt sees the two monitors";
    ASSERT_EQ(screens[0]->geometry(), kLeft);
    ASSERT_EQ(screens[1]->geometry(), kSmall);
  }

  void TearDown() override {
    velto.terminate();
    if (!velto.waitForFinished(5000)) velto.kill();
    velto.waitForFinished(5000);
  }

  QString output() {
    collected += QString::fromUtf8(velto.readAllStandardOutput());
    collected += QString::fromUtf8(velto.readAllStandardError());
    return collected;
  }

  bool outputShows(const QString& line) {
    return QTest::qWaitFor([&] { return output().contains(line); }, 15000);
  }

  // Velto running, the test editor on the small monitor and active, the pointer on the other
  // monitor; then the hot key.
  void openPromptOverTheEditorOnTheSmallMonitor() {
    velto.setProcessEnvironment(program.environment);
    velto.start(QStringLiteral(VELTO_PROGRAM), {QStringLiteral("--background")});
    ASSERT_TRUE(velto.waitForStarted(5000));
    ASSERT_TRUE(outputShows(QStringLiteral("Login item enabled successfully")))
        << output().toStdString();
    ASSERT_TRUE(editor.startAndWaitUntilActive());
    run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QString::number(editor.window()),
                                    QString::number(kSmall.x() + 60), QStringLiteral("60")});
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("200")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isActive(); }, 5000));
    for (const unsigned long key : {XK_Control_L, XK_Shift_L, XK_y})
      test::fakeKey(key, true);
    for (const unsigned long key : {XK_y, XK_Shift_L, XK_Control_L})
      test::fakeKey(key, false);
    ASSERT_TRUE(outputShows(QStringLiteral("🔵 FloatingWindowController: Final NSAttributedString")))
        << output().toStdString();
  }

  standin::StandIn standIn;
  test::ProgramHome program{standIn};
  test::TestEditor editor{QStringLiteral("<p>teh cat sat</p>"), 3};
  QProcess velto;
  QString collected;
};

// With the user's window on the second monitor and the pointer on the first, the screenshot is
// of the second monitor and the prompt window opens there, whole inside its 800 × 600, its input
// line included.
TEST_F(X11ScreensTest, ScreenshotAndPromptWindowFollowTheWindowTypedIn) {
  ASSERT_NO_FATAL_FAILURE(openPromptOverTheEditorOnTheSmallMonitor());
  std::optional<QRect> shown;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        shown = promptWindow();
        return shown && kSmall.contains(*shown);
      },
      5000))
      << "the prompt window at " << (shown ? shown->x() : -1) << "," << (shown ? shown->y() : -1)
      << " " << (shown ? shown->width() : -1) << "×" << (shown ? shown->height() : -1);
  if (shown) {
    QScreen* screen = QGuiApplication::screens().at(1);
    test::saveArtifact(
        screen->grabWindow(0, kSmall.x(), kSmall.y(), kSmall.width(), kSmall.height()).toImage(),
        QStringLiteral("prompt-window-small-monitor-light"));
  }

  const QDir shots(program.home.filePath(QStringLiteral("data/velto/screenshots")));
  const QStringList files = shots.entryList({QStringLiteral("*.png")}, QDir::Files);
  ASSERT_EQ(files.size(), 1) << shots.path().toStdString();
  const QImage shot(shots.filePath(files.first()));
  // 800 × 600 is kept as it is; the left monitor's 1280 × 800 would be scaled to 1024 × 640.
  EXPECT_EQ(shot.size(), QSize(800, 600));
}

// A prompt window moved partly off its screen comes back inside the work area.
TEST_F(X11ScreensTest, APromptWindowMovedPartlyOffTheScreenComesBack) {
  ASSERT_NO_FATAL_FAILURE(openPromptOverTheEditorOnTheSmallMonitor());
  std::optional<QRect> shown;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (shown = promptWindow()).has_value(); }, 5000));
  const QString id =
      run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--class"), QStringLiteral("velto")})
          .split(u'\n', Qt::SkipEmptyParts)
          .constFirst();
  // Past the right edge of the desktop, and past the bottom of the small monitor.
  run(QStringLiteral("xdotool"),
      {QStringLiteral("windowmove"), id.trimmed(), QString::number(kSmall.right() - 200),
       QString::number(kSmall.bottom() - 150)});
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        shown = promptWindow();
        return shown && kSmall.contains(*shown);
      },
      5000))
      << "the prompt window at " << (shown ? shown->x() : -1) << "," << (shown ? shown->y() : -1);
}

}  // namespace
}  // namespace velto
