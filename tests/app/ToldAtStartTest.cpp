// The program as `main` builds it (over a simulated desktop), started with something wrong that
// only the user can mend: a settings file it cannot use, a keyring that will not give the
// stored session. Each is told in words of its own and in the log, never silently replaced.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include "Artifacts.h"
#include "SimulatedProgram.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "app/LogLines.h"
#include "core/Log.h"
#include "service/LogLines.h"
#include "shell/MainWindowView.h"
#include "ui/Palette.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

QString toQ(const std::string& text) {
  return QString::fromStdString(text);
}

// Root reads a file whatever its mode: for as long as this lives, the calling thread (the one
// that reads the settings) does without the capabilities that let it.
class WithoutReadingAnyFile {
 public:
  WithoutReadingAnyFile() {
    if (geteuid() != 0) return;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~WithoutReadingAnyFile() {
    if (lowered_) syscall(SYS_capset, &header_, saved_);
  }
  WithoutReadingAnyFile(const WithoutReadingAnyFile&) = delete;
  WithoutReadingAnyFile& operator=(const WithoutReadingAnyFile&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool lowered_ = false;
};

QList<QMessageBox*> notices(const QString& objectName) {
  QList<QMessageBox*> found;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box && box->objectName() == objectName && box->isVisible()) found.append(box);
  }
  return found;
}

void saveLightAndDark(QWidget* window, const QString& name) {
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    ui::Palette::setCurrent(appearance);
    QApplication::processEvents();
    EXPECT_TRUE(
        test::saveArtifact(window->grab().toImage(),
                           name + (appearance == Appearance::light ? u"-light"_s : u"-dark"_s)));
  }
  ui::Palette::setCurrent(Appearance::light);
}

// A settings file Velto cannot use is told in a notice and a log line, both naming the file and
// why (the line, when one line is wrong); Velto runs on its built-in settings and never writes
// over the user's file.
TEST(ToldAtStart, ASettingsFileThatCannotBeUsed) {
  enum class Made { file, folder, loop };
  struct Case {
    const char* name;
    Made made;
    QByteArray content;
    bool closed;  // mode 000
    QString reason;
  };
  const QByteArray garbage =
      QByteArray("\x7f\x45\x4c\x46\x02\x01\x01\x00 not a settings file\n", 28) +
      QByteArray(200, '\xa7') + "\n{\"backend\": 1}\n";
  const QByteArray backend = "# mine\n[backend]\nbaseUrl=http://127.0.0.1:9/api/v1\n";
  const Case cases[] = {
      {"garbage", Made::file, garbage, false, u"line 1 is not UTF-8 text"_s},
      {"a line of text", Made::file, backend + "baseUrl http://127.0.0.1:9/api/v1\n", false,
       u"line 4 is not a setting (name = value), a [section] heading or a comment"_s},
      {"a heading not closed", Made::file, backend + "[auth\nprojectUrl=http://127.0.0.1:9\n",
       false, u"line 4 has no closing ] for its heading"_s},
      {"a quote not closed", Made::file, backend + "[auth]\nanonKey=\"abc\n", false,
       u"line 5 has a quotation mark (\") that is not closed"_s},
      {"not UTF-8", Made::file, backend + "; caf\xe9\n", false, u"line 4 is not UTF-8 text"_s},
      {"a folder", Made::folder, {}, false, u"it is a folder, not a file"_s},
      {"a link in a loop",
       Made::loop,
       {},
       false,
       u"it is a symbolic link that leads back to itself"_s},
      {"unreadable", Made::file, "[backend]\nbaseUrl=http://127.0.0.1:9/api/v1\n", true,
       u"Permission denied"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::SimulatedProgram sim;
    const QString path = sim.settingsFile();
    const QString other = path + u".other"_s;
    if (c.made == Made::folder) {
      ASSERT_TRUE(QDir().mkpath(path));
    } else if (c.made == Made::loop) {
      ASSERT_TRUE(QFile::link(other, path));
      ASSERT_TRUE(QFile::link(path, other));
    } else {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      ASSERT_EQ(file.write(c.content), c.content.size());
    }
    if (c.closed) {
      ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
    }
    Log::Capture log;
    {
      const WithoutReadingAnyFile closed;
      if (c.closed && QFile(path).open(QIODevice::ReadOnly)) {
        GTEST_SKIP() << "this process reads a file of mode 000 (root whose capabilities "
                        "cannot be lowered): the unreadable case cannot be made";
      }
      sim.start();
    }

    EXPECT_TRUE(log.contains(app_log::settingsUnreadable(path, c.reason)))
        << log.lines().join(u'\n').toStdString();
    const QList<QMessageBox*> told = notices(u"settings-unreadable"_s);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first()->text(), u"Velto could not read its settings."_s);
    EXPECT_TRUE(told.first()->informativeText().contains(path + u": "_s + c.reason))
        << told.first()->informativeText().toStdString();
    if (QString(c.name) == u"garbage"_s) saveLightAndDark(told.first(), u"settings-unreadable"_s);

    // The built-in settings, not a part of the file; the file stays as it was.
    const Settings builtIn(sim.folder.filePath(u"none.conf"_s));
    EXPECT_EQ(sim.program->settings().backendBaseUrl(), builtIn.backendBaseUrl());
    sim.program.reset();
    if (c.made == Made::folder) {
      EXPECT_TRUE(QFileInfo(path).isDir());
    } else if (c.made == Made::loop) {
      EXPECT_EQ(QFileInfo(path).symLinkTarget(), other);
      EXPECT_EQ(QFileInfo(other).symLinkTarget(), path);
    } else {
      QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(file.readAll(), c.content);
    }
    qDeleteAll(notices(u"settings-unreadable"_s));
  }
}

// A keyring that holds the session but refuses to give it (locked): the sign-in says so, with
// the keyring's reason, and the log has the failed read.
TEST(ToldAtStart, AStoredSessionTheKeyringWillNotGive) {
  standin::StandIn standIn;
  test::SimulatedProgram sim;
  sim.useStandIn(standIn);
  sim.storeSession(standIn, standin::StandIn::kTestUserId, u"test@velto.invalid"_s);
  const QString reason = u"The collection is locked"_s;
  sim.secrets.failNext(reason);
  Log::Capture log;
  sim.start();

  const auto mainWindow = [&] {
    return qobject_cast<MainWindow*>(sim.program->app().window(u"main-window"_s));
  };
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return mainWindow() && !sim.services().account().isRestoringSession() &&
               mainWindow()->route() == MainRoute::signIn;
      },
      15000));
  auto* told = mainWindow()->findChild<QLabel*>(u"sessionUnreadableText"_s);
  ASSERT_NE(told, nullptr);
  EXPECT_TRUE(told->isVisible());
  EXPECT_EQ(told->text(), shell::MainWindowView::kSessionUnreadableText.arg(reason));
  EXPECT_FALSE(mainWindow()->findChild<QLabel*>(u"sessionEndedText"_s)->isVisible());
  EXPECT_TRUE(log.contains(service_log::storedSessionUnreadable(reason)))
      << log.lines().join(u'\n').toStdString();
  saveLightAndDark(mainWindow(), u"session-unreadable-sign-in"_s);
  EXPECT_FALSE(sim.secrets.contents().value(u"session"_s).isEmpty())
      << "the session stays in the keyring for a later run";

  // A sign-in after all: the line goes.
  const auto fresh = standIn.mintSession(standin::StandIn::kTestUserId);
  auto signedIn =
      sim.services().account().setSession(toQ(fresh.accessToken), toQ(fresh.refreshToken));
  ASSERT_TRUE(test::await(std::move(signedIn)));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return !sim.services().account().sessionReadFailure().has_value(); }, 10000));
  sim.program.reset();
  test::runQueued();  // the account's lookups, cancelled, end before the stand-in goes
}

}  // namespace
}  // namespace velto
