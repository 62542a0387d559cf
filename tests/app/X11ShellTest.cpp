#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <vector>

#include "ProgramHome.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "X11TestDesktop.h"
#include "app/LogLines.h"
#include "capture/LogLines.h"
#include "core/Settings.h"
#include "updates/LogLines.h"

namespace velto {
namespace {

using namespace std::chrono_literals;

QString toQ(const std::string& text) {
  return QString::fromStdString(text);
}

// The X tree as xwininfo prints it.
QString windowTree() {
  QProcess xwininfo;
  xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
  xwininfo.waitForFinished(5000);
  return QString::fromUtf8(xwininfo.readAllStandardOutput());
}

// Velto's tray icons docked: 22 × 22 windows of class velto inside the tray.
qsizetype iconsDocked() {
  return windowTree().count(QStringLiteral("\"Velto\": (\"velto\" \"velto\")  22x22"));
}

bool iconDocked() {
  return iconsDocked() > 0;
}

using test::run;

// The middle of Velto's docked tray icon on the screen.
std::optional<QPoint> iconCentre() {
  static const QRegularExpression icon(
      QStringLiteral(R"("Velto": \("velto" "velto"\)  22x22\+-?\d+\+-?\d+  \+(\d+)\+(\d+))"));
  const auto found = icon.match(windowTree());
  if (!found.hasMatch()) return std::nullopt;
  return QPoint(found.captured(1).toInt() + 11, found.captured(2).toInt() + 11);
}

// Velto's windows the X server shows (viewable): its tray icons, its windows and its open menus.
qsizetype veltoWindowsViewable() {
  return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--class"), QStringLiteral("velto")})
      .split(u'\n', Qt::SkipEmptyParts)
      .size();
}

// The focused window's title and size, as xdotool finds them.
QString activeWindow() {
  const QString id = run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed();
  if (id.isEmpty()) return {};
  const QString name =
      run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}).trimmed();
  const QString geometry =
      run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), id});
  return name + u' ' + geometry.section(QStringLiteral("Geometry: "), 1).trimmed();
}

// The real program as the login item starts it, with a tray host, in a private home
// (ProgramHome).
class X11ShellTest : public testing::Test {
 protected:
  void TearDown() override {
    for (QProcess* process : {&velto, &tray}) {
      process->terminate();
      if (!process->waitForFinished(5000)) process->kill();
      process->waitForFinished(5000);
    }
  }

  void startTray() {
    tray.start(QStringLiteral("trayer"),
               {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                QStringLiteral("--height"), QStringLiteral("24")});
    ASSERT_TRUE(tray.waitForStarted(5000));
    ASSERT_TRUE(
        QTest::qWaitFor([] { return windowTree().contains(QStringLiteral("\"trayer\"")); }, 10000));
  }

  void startVelto(const QStringList& arguments) {
    velto.setProcessEnvironment(environment);
    velto.start(QStringLiteral(VELTO_PROGRAM), arguments);
    ASSERT_TRUE(velto.waitForStarted(5000));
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

  // A click on the tray icon, and its menu open to take the keys.
  void openTrayMenu() {
    const auto icon = iconCentre();
    ASSERT_TRUE(icon) << windowTree().toStdString();
    const qsizetype shown = veltoWindowsViewable();
    const auto opened = [&] { return veltoWindowsViewable() > shown; };
    test::clickAt(icon->x(), icon->y());
    // A click that lands while the window manager still moves the focus after an iconify (the
    // tray icon's menu never shows) is made again, as a user would.
    if (!QTest::qWaitFor(opened, 3000)) test::clickAt(icon->x(), icon->y());
    ASSERT_TRUE(QTest::qWaitFor(opened, 10000)) << "the tray icon's menu did not open";
  }

  // "Check for Updates…" from the tray icon's menu (below "Open Velto Workspace"), by keys.
  void checkForUpdatesFromTheTray() {
    ASSERT_NO_FATAL_FAILURE(openTrayMenu());
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Down"),
                                    QStringLiteral("Down"), QStringLiteral("Return")});
  }

  // Velto started in the background with a tray, its update feed announcing a newer release, and a
  // browser that records what it is asked to open.
  void startInTheBackgroundWithAnUpdate() {
    ASSERT_TRUE(program.recordBrowser());
    test::writeSetting(home.filePath(QStringLiteral("velto.conf")), Settings::kUpdatesFeedUrl,
                       toQ(standIn.updateFeedUrl()));
    startTray();
    startVelto({QStringLiteral("--background")});
    ASSERT_TRUE(outputShows(app_log::loginItemEnabled()));
  }

  standin::StandIn standIn;
  test::ProgramHome program{standIn};
  QTemporaryDir& home = program.home;
  QProcessEnvironment& environment = program.environment;
  QProcess tray;
  QProcess velto;
  QString collected;
};

TEST_F(X11ShellTest, StartsInTheTrayWritesItsLoginItemAndTakesLinksFromASecondStart) {
  startTray();
  startVelto({QStringLiteral("--background")});
  ASSERT_TRUE(QTest::qWaitFor(iconDocked, 15000)) << output().toStdString();
  ASSERT_TRUE(outputShows(app_log::loginItemEnabled()));

  // The launch lines in their order.
  const QList<Log::Line> order{
      app_log::initialized(),
      app_log::launched(),
      app_log::linkHandlerRegistered(),
      app_log::loginItemEnabled(),
  };
  qsizetype at = 0;
  for (const Log::Line& line : order) {
    at = output().indexOf(line.text, at);
    EXPECT_GE(at, 0) << line.text.toStdString() << "\n" << output().toStdString();
  }
  QFile entry(home.filePath(QStringLiteral("config/autostart/velto.desktop")));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  EXPECT_TRUE(entry.readAll().contains("\" --background\n"));

  // A second start hands its link over and ends; no line anywhere shows the token.
  QProcess second;
  second.setProcessEnvironment(environment);
  second.start(QStringLiteral(VELTO_PROGRAM),
               {QStringLiteral("rizoder://auth#access_token=SECRETTOKEN&refresh_token=SECRET2")});
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  ASSERT_TRUE(outputShows(app_log::linkReceived(QStringLiteral("rizoder://auth"))));
  ASSERT_TRUE(outputShows(app_log::signInLinkIgnored()));
  const QString secondOutput =
      QString::fromUtf8(second.readAllStandardOutput() + second.readAllStandardError());
  EXPECT_FALSE(output().contains(QStringLiteral("SECRET")));
  EXPECT_FALSE(secondOutput.contains(QStringLiteral("SECRET")));
}

// Starts beside the running Velto, as a desktop makes them: the launcher clicked again and
// again, and a browser's callback links, several at the same moment. Each hands over and ends;
// the running Velto is the only one and takes every link once.
TEST_F(X11ShellTest, SecondStartsHandOverAndEndLeavingOneVelto) {
  startTray();
  startVelto({QStringLiteral("--background")});
  ASSERT_TRUE(QTest::qWaitFor(iconDocked, 15000)) << output().toStdString();
  ASSERT_TRUE(outputShows(app_log::loginItemEnabled()));

  // The starts of one wave run at once; each must end by itself, with 0.
  const auto runWave = [this](const QStringList& links) {
    std::vector<std::unique_ptr<QProcess>> wave;
    for (const QString& link : links) {
      auto& start = wave.emplace_back(std::make_unique<QProcess>());
      start->setProcessEnvironment(environment);
      start->start(QStringLiteral(VELTO_PROGRAM),
                   link.isEmpty() ? QStringList() : QStringList{link});
    }
    bool allEnded = true;
    for (const auto& start : wave) {
      const bool ended = start->waitForFinished(20000);
      const QString said = QString::fromUtf8(start->readAllStandardError());
      EXPECT_TRUE(ended) << "a second start stayed up as another Velto";
      if (!ended) {
        start->kill();
        start->waitForFinished(5000);
        allEnded = false;
        continue;
      }
      EXPECT_EQ(start->exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(start->exitCode(), 0) << said.toStdString();
    }
    return allEnded;
  };
  for (int wave = 0; wave < 5; ++wave) {
    ASSERT_TRUE(runWave(QStringList(10, QString()))) << "plain starts, wave " << wave;
  }
  QStringList links;
  for (int n = 0; n < 20; ++n)
    links.append(QStringLiteral("rizoder://link-%1").arg(n));
  for (int wave = 0; wave < 4; ++wave) {
    ASSERT_TRUE(runWave(links.mid(wave * 5, 5))) << "link hand-offs, wave " << wave;
  }

  ASSERT_TRUE(outputShows(QStringLiteral("Received URL: rizoder://link-19\n")));
  for (const QString& link : links) {
    EXPECT_EQ(output().count(QStringLiteral("Received URL: %1\n").arg(link)), 1)
        << link.toStdString();
  }
  EXPECT_EQ(velto.state(), QProcess::Running);
  EXPECT_EQ(iconsDocked(), 1) << windowTree().toStdString();
}

// The workspace window minimised with its title bar's button (the window manager iconifies it):
// starting Velto again, or the tray's "Open Velto Workspace", brings it back, shown and with the
// keys, also on a desktop with no task list to restore it from.
TEST_F(X11ShellTest, AMinimisedWorkspaceComesBackByASecondStartAndByTheTray) {
  startTray();
  startVelto({});
  ASSERT_TRUE(outputShows(app_log::loginItemEnabled())) << output().toStdString();
  QString window;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        window = run(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--name"), QStringLiteral("^Velto$")})
                     .trimmed()
                     .section(u'\n', 0, 0);
        return !window.isEmpty();
      },
      15000))
      << windowTree().toStdString();
  const auto mapState = [&window] {
    return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window})
        .section(QStringLiteral("Map State: "), 1)
        .section(u'\n', 0, 0);
  };
  run(QStringLiteral("xdotool"),
      {QStringLiteral("windowminimize"), QStringLiteral("--sync"), window});
  ASSERT_TRUE(QTest::qWaitFor([&] { return mapState() != QStringLiteral("IsViewable"); }, 5000));

  QProcess second;
  second.setProcessEnvironment(environment);
  second.start(QStringLiteral(VELTO_PROGRAM), {});
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return mapState() == QStringLiteral("IsViewable"); }, 10000))
      << mapState().toStdString();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed() ==
               window;
      },
      5000))
      << activeWindow().toStdString();

  // Minimised again, then "Open Velto Workspace", the first item of the tray icon's menu.
  run(QStringLiteral("xdotool"),
      {QStringLiteral("windowminimize"), QStringLiteral("--sync"), window});
  ASSERT_TRUE(QTest::qWaitFor([&] { return mapState() != QStringLiteral("IsViewable"); }, 5000));
  ASSERT_NO_FATAL_FAILURE(openTrayMenu());
  run(QStringLiteral("xdotool"),
      {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
  EXPECT_TRUE(QTest::qWaitFor([&] { return mapState() == QStringLiteral("IsViewable"); }, 10000))
      << "by the tray: " << mapState().toStdString();
}

// The update feed announces a newer release. The automatic check's alert comes while the main
// window is in front; "Check for Updates…" from the tray's menu brings that alert to the front
// (a window manager may have opened it under the main window), and "Download" opens the
// release's page in the browser.
TEST_F(X11ShellTest, CheckForUpdatesFromTheTrayMenuShowsTheAlertAndDownloadOpensThePage) {
  // A browser that records what it is asked to open.
  ASSERT_TRUE(program.recordBrowser());
  test::writeSetting(home.filePath(QStringLiteral("velto.conf")), Settings::kUpdatesFeedUrl,
                     toQ(standIn.updateFeedUrl()));
  const QString release = toQ(standIn.releaseVersion());

  startTray();
  startVelto({});  // the main window in front, at the sign-in
  ASSERT_TRUE(QTest::qWaitFor(iconDocked, 15000)) << output().toStdString();
  // The first automatic check comes 30 s after the start.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return output().contains(updates_log::updateAvailable(release).text); }, 60000))
      << output().toStdString();
  QTest::qWait(500);

  ASSERT_NO_FATAL_FAILURE(checkForUpdatesFromTheTray());
  EXPECT_TRUE(QTest::qWaitFor(
      [] {
        return activeWindow().startsWith(QStringLiteral("Velto ")) &&
               !activeWindow().startsWith(QStringLiteral("Velto 780x"));
      },
      10000))
      << "the alert did not come to the front: " << activeWindow().toStdString();
  EXPECT_FALSE(windowTree().contains(QStringLiteral("\"Permissions\"")));

  // "Download" is the alert's default button.
  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
  const QString page = toQ(standIn.baseUrl()) + QStringLiteral("/updates/velto-") + release;
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return program.openedAddresses() == QStringList{page}; }, 10000))
      << "the release's page was not opened";
}

// Velto's windows on the screen other than its tray icon, as xwininfo lists them.
qsizetype veltoWindowsShown() {
  static const QRegularExpression shown(
      QStringLiteral(R"("Velto": \("velto" "velto"\)  (\d+)x(\d+)\+)"));
  qsizetype count = 0;
  for (auto found = shown.globalMatch(windowTree()); found.hasNext();) {
    const auto window = found.next();
    if (window.captured(1).toInt() > 100 && window.captured(2).toInt() > 50) ++count;
  }
  return count;
}

// The automatic check's alert comes while the user types in another application: it shows, and
// the keys stay where the user types; a space does not press its "Download".
TEST_F(X11ShellTest, TheUpdateAlertLeavesTheKeysWhereTheUserTypes) {
  ASSERT_NO_FATAL_FAILURE(startInTheBackgroundWithAnUpdate());
  const QString release = toQ(standIn.releaseVersion());
  test::TestEditor editor(QStringLiteral("<p>Dear team</p>"), 9);
  ASSERT_TRUE(editor.startAndWaitUntilActive());
  ASSERT_EQ(veltoWindowsShown(), 0) << windowTree().toStdString();

  // The first automatic check comes 30 s after the start.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return output().contains(updates_log::updateAvailable(release).text); }, 60000))
      << output().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([] { return veltoWindowsShown() == 1; }, 10000))
      << windowTree().toStdString();
  // Time for a window that takes the focus when it shows to take it.
  QTest::qWait(1000);
  test::typeText(QStringLiteral(" and all, see you soon\n"));

  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto state = editor.state();
        return state && state->text == QStringLiteral("Dear team and all, see you soon\n");
      },
      10000))
      << "the editor has: " << (editor.state() ? editor.state()->text.toStdString() : "?");
  EXPECT_TRUE(editor.isActive()) << activeWindow().toStdString();
  EXPECT_EQ(veltoWindowsShown(), 1) << "the alert waits for the user";
  EXPECT_EQ(program.openedAddresses(), QStringList()) << "a key pressed Download";
}

// "Check for Updates…" from the tray's menu while the user types in another application: the
// alert of the check they asked for takes the keys, and Return presses its "Download"; nothing
// goes into the application behind it.
TEST_F(X11ShellTest, TheAlertOfACheckAskedForTakesTheKeys) {
  ASSERT_NO_FATAL_FAILURE(startInTheBackgroundWithAnUpdate());
  const QString release = toQ(standIn.releaseVersion());
  ASSERT_TRUE(QTest::qWaitFor(iconDocked, 15000)) << output().toStdString();
  test::TestEditor editor(QStringLiteral("<p>Dear team</p>"), 9);
  ASSERT_TRUE(editor.startAndWaitUntilActive());

  ASSERT_NO_FATAL_FAILURE(checkForUpdatesFromTheTray());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return output().contains(updates_log::updateAvailable(release).text); }, 20000))
      << output().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([] { return veltoWindowsShown() == 1; }, 10000))
      << windowTree().toStdString();
  EXPECT_TRUE(
      QTest::qWaitFor([] { return activeWindow().startsWith(QStringLiteral("Velto ")); }, 10000))
      << "the alert did not take the keys: " << activeWindow().toStdString();

  run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
  const QString page = toQ(standIn.baseUrl()) + QStringLiteral("/updates/velto-") + release;
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return program.openedAddresses() == QStringList{page}; }, 10000))
      << "Return did not press Download";
  const auto state = editor.state();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->text, QStringLiteral("Dear team")) << "a key went into the editor";
}

TEST_F(X11ShellTest, TheHotKeyOverTheTestEditorOpensThePromptWindow) {
  startTray();
  startVelto({QStringLiteral("--background")});
  ASSERT_TRUE(outputShows(app_log::loginItemEnabled()));
  for (const Log::Line& failure : {app_log::loginItemNotEnabled({}), app_log::linkUnreadable()})
    ASSERT_FALSE(output().contains(failure.text)) << output().toStdString();
  test::TestEditor editor(QStringLiteral("<p>teh cat sat</p>"), 3);
  ASSERT_TRUE(editor.startAndWaitUntilActive());

  for (const unsigned long key : {XK_Control_L, XK_Shift_L, XK_y})
    test::fakeKey(key, true);
  for (const unsigned long key : {XK_y, XK_Shift_L, XK_Control_L})
    test::fakeKey(key, false);
  // The capture read the whole text and the caret.
  ASSERT_TRUE(outputShows(capture_log::returning(11, 3))) << output().toStdString();
  // The prompt window (600 × 680) is on the screen and the editor kept its text.
  EXPECT_TRUE(
      QTest::qWaitFor([] { return windowTree().contains(QStringLiteral("600x680")); }, 5000))
      << windowTree().toStdString();
  const auto state = editor.state();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->text, QStringLiteral("teh cat sat"));
}

// The four numbers of a property of the root window as xprop prints it ("0, 0, 1920, 1080").
QList<int> rootNumbers(const QString& property) {
  const QString line = run(QStringLiteral("xprop"), {QStringLiteral("-root"), property});
  QList<int> numbers;
  for (const QString& part : line.section(u'=', 1).split(u',', Qt::SkipEmptyParts)) {
    numbers.append(part.trimmed().toInt());
  }
  return numbers;
}

// A panel at the screen's edge leaves a work area too short for the permissions window: the window
// opened from the tray's menu stays inside the work area, its frame included, not under the panel.
TEST_F(X11ShellTest, ThePermissionsWindowStaysInsideTheWorkArea) {
  startTray();
  const QList<int> screen = rootNumbers(QStringLiteral("_NET_DESKTOP_GEOMETRY"));
  ASSERT_EQ(screen.size(), 2);
  // The tray's window reserves the screen but for 480 px in its middle (the window manager takes
  // no strut of more than half the screen).
  const QString panel = windowTree()
                            .section(QStringLiteral("\"panel\": (\"panel\" \"trayer\")"), 0, 0)
                            .section(u'\n', -1)
                            .trimmed()
                            .section(u' ', 0, 0);
  ASSERT_TRUE(panel.startsWith(QStringLiteral("0x"))) << windowTree().toStdString();
  const int reserved = (screen[1] - 480) / 2;
  run(QStringLiteral("xprop"),
      {QStringLiteral("-id"), panel, QStringLiteral("-f"), QStringLiteral("_NET_WM_STRUT_PARTIAL"),
       QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_NET_WM_STRUT_PARTIAL"),
       QStringLiteral("0,0,%1,%2,0,0,0,0,0,%3,0,%3")
           .arg(reserved)
           .arg(screen[1] - 480 - reserved)
           .arg(screen[0] - 1)});
  QList<int> area;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        area = rootNumbers(QStringLiteral("_NET_WORKAREA"));
        return area.size() >= 4 && area[1] == reserved;
      },
      10000))
      << "the window manager took the panel's strut";
  const QRect workArea(area[0], area[1], area[2], area[3]);

  startVelto({QStringLiteral("--background")});
  ASSERT_TRUE(QTest::qWaitFor([] { return iconCentre().has_value(); }, 15000))
      << output().toStdString();
  ASSERT_TRUE(outputShows(app_log::loginItemEnabled()));
  QTest::qWait(500);
  ASSERT_NO_FATAL_FAILURE(openTrayMenu());
  // "Open Velto Workspace", "Check for Updates…", then "Open Permissions".
  run(QStringLiteral("xdotool"),
      {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"),
       QStringLiteral("Down"), QStringLiteral("Return")});
  ASSERT_TRUE(QTest::qWaitFor(
      [] { return activeWindow().startsWith(QStringLiteral("Permissions")); }, 10000))
      << activeWindow().toStdString() << windowTree().toStdString();
  // The frame as the window manager drew it: the client and its decorations.
  const auto frame = [] {
    const QString id =
        run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed();
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const auto number = [&](const QString& name) {
      return info.section(name, 1).section(u'\n', 0, 0).trimmed().toInt();
    };
    const QRect client(number(QStringLiteral("Absolute upper-left X:")),
                       number(QStringLiteral("Absolute upper-left Y:")),
                       number(QStringLiteral("Width:")), number(QStringLiteral("Height:")));
    // left, right, top, bottom
    QList<int> extents;
    const QString line = run(QStringLiteral("xprop"),
                             {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    for (const QString& part : line.section(u'=', 1).split(u',', Qt::SkipEmptyParts))
      extents.append(part.trimmed().toInt());
    if (extents.size() != 4) return client;
    return client.adjusted(-extents[0], -extents[2], extents[1], extents[3]);
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return workArea.contains(frame()); }, 5000))
      << "the window's frame " << frame().y() << "+" << frame().height()
      << " reaches past the work area " << workArea.y() << "+" << workArea.height();
}

}  // namespace
}  // namespace velto
