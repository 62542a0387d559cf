#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <memory>

#include "TestSupport.h"
#include "platform/x11/DesktopUrlOpener.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

// xdg-open as the desktop without an environment of its own runs it: the browser in the
// foreground, and 4 when the browser failed. The "browser" of an address with "refused" is
// Chromium started as root; with "silent", one that fails without a word; any other starts and
// keeps running, its pid in browser.pid beside this script.
constexpr char kXdgOpen[] = R"(#!/bin/sh
case "$1" in
  *refused*)
    echo "[4242:4242:1214/231000.000000:ERROR:zygote_host_impl_linux.cc(100)] Running as root without --no-sandbox is not supported. See https://crbug.com/638180." >&2
    exit 4 ;;
  *silent*) exit 3 ;;
  *) sleep 120 & echo $! >"$(dirname "$0")/browser.pid"; wait ;;
esac
)";

// Whether the process has ended: gone, or a zombie its parent has yet to reap.
bool hasEnded(pid_t pid) {
  QFile stat(u"/proc/%1/stat"_s.arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = stat.readAll();
  const qsizetype name = line.lastIndexOf(')');  // the state follows the name in brackets
  return name >= 0 && line.size() > name + 2 && line.at(name + 2) == 'Z';
}

// The PATH with a folder first, for as long as it lives.
class PathFirst {
 public:
  explicit PathFirst(const QString& folder) : before_(qgetenv("PATH")) {
    qputenv("PATH", folder.toLocal8Bit() + ':' + before_);
  }
  ~PathFirst() { qputenv("PATH", before_); }
  PathFirst(const PathFirst&) = delete;
  PathFirst& operator=(const PathFirst&) = delete;

 private:
  QByteArray before_;
};

TEST(DesktopUrlOpener, ABrowserThatEndsAtOnceIsToldAndOneThatRunsIsLeftRunning) {
  QTemporaryDir folder;
  QFile script(folder.filePath(u"xdg-open"_s));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(kXdgOpen);
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const PathFirst path(folder.path());

  QStringList failures;
  const auto told = [&failures](const QString& page) {
    return [&failures, page](const QString& reason) { failures.append(page + u": "_s + reason); };
  };
  auto opener = std::make_unique<DesktopUrlOpener>();
  ASSERT_TRUE(opener->openWatched(QUrl(u"https://signin.example/login"_s), told(u"login"_s)));
  QFile pidFile(folder.filePath(u"browser.pid"_s));
  ASSERT_TRUE(QTest::qWaitFor([&] { return pidFile.exists() && pidFile.size() > 0; }, 10000));
  ASSERT_TRUE(opener->openWatched(QUrl(u"https://signin.example/refused"_s), told(u"refused"_s)));
  ASSERT_TRUE(opener->openWatched(QUrl(u"https://signin.example/silent"_s), told(u"silent"_s)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return failures.size() == 2; }, 10000));
  failures.sort();
  EXPECT_EQ(failures,
            (QStringList{u"refused: Running as root without --no-sandbox is not supported. See "
                         u"https://crbug.com/638180."_s,
                         u"silent: The browser ended with exit code 3"_s}));

  // Velto's end ends the xdg-open that still runs, not the browser it started, and tells
  // nothing of it.
  ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
  const pid_t browser = pidFile.readAll().trimmed().toInt();
  ASSERT_GT(browser, 0);
  opener.reset();
  EXPECT_EQ(::kill(browser, 0), 0) << "the browser ended with Velto";
  ::kill(browser, SIGTERM);
  ASSERT_TRUE(QTest::qWaitFor([&] { return hasEnded(browser); }, 10000));
  test::runQueued();
  EXPECT_EQ(failures.size(), 2);
}

// The browser Velto opens a page in gets the user's environment, whether its start is watched or
// not: none of the variables that tell Velto how to run (a demo's settings file, login item folder
// and instance, the web engine's sandbox switched off), which would reach the Velto the browser
// hands a link back to.
TEST(DesktopUrlOpener, StartsTheBrowserWithTheUsersEnvironment) {
  for (const bool watched : {false, true}) {
    SCOPED_TRACE(watched ? "watched" : "not watched");
    QTemporaryDir bin;
    QFile opener(bin.filePath(u"xdg-open"_s));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    // The address after the variables, written whole before it is renamed into place.
    opener.write(
        "#!/bin/sh\n{ env; printf 'address=%s\\n' \"$1\"; } >\"$0.tmp\"\n"
        "mv \"$0.tmp\" \"$0.seen\"\n");
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    const char* own[] = {"VELTO_CONFIG", "VELTO_AUTOSTART_DIR", "VELTO_INSTANCE",
                         "QTWEBENGINE_DISABLE_SANDBOX"};
    for (const char* name : own)
      qputenv(name, "1");

    const QUrl page(u"http://127.0.0.1:9/login?next=a%20b"_s);
    DesktopUrlOpener desktop;
    const bool opened =
        watched ? desktop.openWatched(page, [](const QString&) {}) : desktop.openUrl(page);
    qputenv("PATH", path);
    for (const char* name : own)
      qunsetenv(name);
    ASSERT_TRUE(opened);

    const QString seen = bin.filePath(u"xdg-open.seen"_s);
    for (int i = 0; i < 300 && !QFile::exists(seen); ++i)
      QThread::msleep(50);
    QFile file(seen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    EXPECT_TRUE(lines.contains(u"address=http://127.0.0.1:9/login?next=a%20b"_s));
    EXPECT_TRUE(lines.contains(u"HOME="_s + QDir::homePath()));
    for (const char* name : own) {
      EXPECT_FALSE(lines.contains(QString::fromLatin1(name) + u"=1"_s)) << name;
    }
  }
}

}  // namespace
}  // namespace velto
