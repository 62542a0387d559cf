#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <optional>

#include "Artifacts.h"
#include "ProgramHome.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "X11TestDesktop.h"
#include "app/LogLines.h"
#include "capture/LogLines.h"

// Runs on a display of its own with two monitors side by side (with-own-display.sh): a
// 1280 × 800 one on the left, the primary, and a small 800 × 600 one on its right.

namespace velto {
namespace {

using test::run;

const QRect kLeft(0, 0, 1280, 800);
const QRect kSmall(1280, 0, 800, 600);

// The prompt window, as xdotool sees it: its id and where it is. Velto's windows have the class
// "velto" exactly (the test editor's contains it); the prompt window is the one 600 wide.
struct Shown {
  QString id;
  QRect geometry;
};

std::optional<Shown> promptWindow() {
  const QStringList ids =
      run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--class"), QStringLiteral("^velto$")})
          .split(u'\n', Qt::SkipEmptyParts);
  for (const QString& id : ids) {
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id.trimmed()});
    const auto number = [&](const QString& name) {
      return info.section(name, 1).section(u'\n', 0, 0).trimmed().toInt();
    };
    const QRect shown(number(QStringLiteral("Absolute upper-left X:")),
                      number(QStringLiteral("Absolute upper-left Y:")),
                      number(QStringLiteral("Width:")), number(QStringLiteral("Height:")));
    if (shown.width() == 600) return Shown{id.trimmed(), shown};
  }
  return std::nullopt;
}

std::string describe(const std::optional<Shown>& shown) {
  if (!shown) return "no prompt window";
  const QRect& g = shown->geometry;
  return QStringLiteral("the prompt window at %1,%2 %3×%4")
      .arg(g.x())
      .arg(g.y())
      .arg(g.width())
      .arg(g.height())
      .toStdString();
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
  bool outputShows(const Log::Line& line) { return outputShows(line.text); }

  // Velto running, the test editor on the small monitor and active, the pointer on the other
  // monitor; then the hot key.
  void openPromptOverTheEditorOnTheSmallMonitor() {
    velto.setProcessEnvironment(program.environment);
    velto.start(QStringLiteral(VELTO_PROGRAM), {QStringLiteral("--background")});
    ASSERT_TRUE(velto.waitForStarted(5000));
    ASSERT_TRUE(outputShows(app_log::loginItemEnabled())) << output().toStdString();
    ASSERT_TRUE(editor.startAndWaitUntilActive());
    run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QString::number(editor.window()),
                                    QString::number(kSmall.x() + 60), QStringLiteral("60")});
    // The window manager moves it on its own time: the hot key comes once it is there.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const QString geometry =
              run(QStringLiteral("xdotool"),
                  {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                   QString::number(editor.window())});
          const qsizetype at = geometry.indexOf(QStringLiteral("X="));
          return at >= 0 && geometry.mid(at + 2).section(u'\n', 0, 0).toInt() >= kSmall.x();
        },
        5000))
        << "the editor did not reach the small monitor";
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("200")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isActive(); }, 5000));
    for (const unsigned long key : {XK_Control_L, XK_Shift_L, XK_y})
      test::fakeKey(key, true);
    for (const unsigned long key : {XK_y, XK_Shift_L, XK_Control_L})
      test::fakeKey(key, false);
    // The capture has ended, whatever it read.
    ASSERT_TRUE(outputShows(capture_log::returning(0, 0).section(QStringLiteral(" (length"), 0, 0)))
        << output().toStdString();
  }

  standin::StandIn standIn;
  test::ProgramHome program{standIn};
  test::TestEditor editor{QStringLiteral("<p>teh cat sat</p>"), 3};
  QProcess velto;
  QString collected;
};

// With the user's window on the second monitor and the pointer on the first, the screenshot is
// of the second monitor and the prompt window opens there, whole inside its 800 × 600.
TEST_F(X11ScreensTest, ScreenshotAndPromptWindowFollowTheWindowTypedIn) {
  ASSERT_NO_FATAL_FAILURE(openPromptOverTheEditorOnTheSmallMonitor());
  std::optional<Shown> shown;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        shown = promptWindow();
        return shown && kSmall.contains(shown->geometry);
      },
      5000))
      << describe(shown);
  QTest::qWait(500);
  test::saveArtifact(QGuiApplication::primaryScreen()
                         ->grabWindow(0, kSmall.x(), kSmall.y(), kSmall.width(), kSmall.height())
                         .toImage(),
                     QStringLiteral("prompt-window-small-monitor-light"));

  const QDir shots(program.home.filePath(QStringLiteral("data/velto/screenshots")));
  const QStringList files = shots.entryList({QStringLiteral("*.png")}, QDir::Files);
  ASSERT_EQ(files.size(), 1) << shots.path().toStdString();
  const QImage shot(shots.filePath(files.first()));
  test::saveArtifact(shot, QStringLiteral("screenshot-of-the-small-monitor"));
  // 800 × 600 is kept as it is; the left monitor's 1280 × 800 would be scaled to 1024 × 640.
  EXPECT_EQ(shot.size(), QSize(800, 600));
  // The editor, at (60, 60) on the small monitor, is in it; the desktop behind it is black.
  EXPECT_NE(shot.pixelColor(200, 200), QColor(Qt::black)) << "the editor is not in the picture";
}

// A prompt window moved partly off its screen comes back inside the work area.
TEST_F(X11ScreensTest, APromptWindowMovedPartlyOffTheScreenComesBack) {
  ASSERT_NO_FATAL_FAILURE(openPromptOverTheEditorOnTheSmallMonitor());
  std::optional<Shown> shown;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        shown = promptWindow();
        return shown && kSmall.contains(shown->geometry.topLeft());
      },
      5000))
      << describe(shown);
  // Past the right edge of the desktop, and past the bottom of the small monitor, as a drag
  // through the window manager leaves it.
  run(QStringLiteral("xdotool"),
      {QStringLiteral("windowmove"), shown->id, QString::number(kSmall.right() - 200),
       QString::number(kSmall.bottom() - 150)});
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        shown = promptWindow();
        // At the edge it was moved past, no longer 20 px from it where it opened.
        return shown && shown->geometry.right() == kSmall.right() &&
               kSmall.contains(shown->geometry);
      },
      5000))
      << describe(shown);
}

// The document inspector left where the small monitor shows only part of it (saved while it was
// there, as a larger screen would have held it): opened again, it comes back whole inside the
// monitor it opens on, title bar included.
TEST_F(X11ScreensTest, AnInspectorSavedPartlyOffASmallerScreenOpensWhollyInsideIt) {
  {
    // The place as Velto saves it: the window 900 × 700 with its top 20 px down the small
    // monitor, 300 px in, so that the title bar would be above it and the rest beyond its edges.
    QMainWindow saved;
    saved.setObjectName(QStringLiteral("DocumentDebugWindow"));
    saved.setGeometry(QRect(kSmall.x() + 300, 20, 900, 700));
    QSettings state(program.home.filePath(QStringLiteral("state/velto/state.conf")),
                    QSettings::IniFormat);
    state.setValue(QStringLiteral("windows/DocumentDebugWindow"),
                   QString::fromLatin1(saved.saveGeometry().toBase64()));
  }
  velto.setProcessEnvironment(program.environment);
  velto.start(QStringLiteral(VELTO_PROGRAM),
              {QStringLiteral("--background"), QStringLiteral("--dev-inspector=document")});
  ASSERT_TRUE(velto.waitForStarted(5000));
  // The frame as the window manager drew it: the window less _NET_FRAME_EXTENTS.
  QRect frame;
  const auto inspectorFrame = [&] {
    const QString id = run(QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                            QStringLiteral("--name"), QStringLiteral("^Document Debug Inspector$")})
                           .section(u'\n', 0, 0)
                           .trimmed();
    if (id.isEmpty()) return false;
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const auto number = [&](const QString& name) {
      return info.section(name, 1).section(u'\n', 0, 0).trimmed().toInt();
    };
    const QStringList extents = run(QStringLiteral("xprop"), {QStringLiteral("-id"), id,
                                                              QStringLiteral("_NET_FRAME_EXTENTS")})
                                    .section(u'=', 1)
                                    .split(u',', Qt::SkipEmptyParts);
    if (extents.size() != 4) return false;
    const int left = extents[0].trimmed().toInt(), right = extents[1].trimmed().toInt();
    const int top = extents[2].trimmed().toInt(), bottom = extents[3].trimmed().toInt();
    frame = QRect(number(QStringLiteral("Absolute upper-left X:")) - left,
                  number(QStringLiteral("Absolute upper-left Y:")) - top,
                  number(QStringLiteral("Width:")) + left + right,
                  number(QStringLiteral("Height:")) + top + bottom);
    return top > 0 && (kSmall.contains(frame) || kLeft.contains(frame));
  };
  const auto described = [&] {
    return QStringLiteral("the inspector's frame at %1,%2 %3×%4\n")
               .arg(frame.x())
               .arg(frame.y())
               .arg(frame.width())
               .arg(frame.height())
               .toStdString() +
           output().toStdString();
  };
  ASSERT_TRUE(QTest::qWaitFor(inspectorFrame, 15000)) << described();
  // Not only on its way: it stays there once the window manager and Velto are done with it.
  QTest::qWait(1500);
  EXPECT_TRUE(inspectorFrame()) << described();
  test::saveArtifact(QGuiApplication::primaryScreen()
                         ->grabWindow(0, kSmall.x(), kSmall.y(), kSmall.width(), kSmall.height())
                         .toImage(),
                     QStringLiteral("document-inspector-small-monitor-light"));
}

}  // namespace
}  // namespace velto
