// The program as `main` builds it (over a simulated desktop) with settings files as people keep
// them: with comments, as a link into a folder of their own, as a link that loops, as an older
// Velto left it with its state inside. Velto reads the file and never writes it: after an update
// check, whose time goes to Velto's own state, the file is byte for byte as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QTest>

#include "SimulatedProgram.h"
#include "app/LogLines.h"
#include "core/Log.h"
#include "updates/Updater.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The notices about the settings file that are showing.
QList<QMessageBox*> settingsNotices() {
  QList<QMessageBox*> found;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box && box->objectName() == u"settings-unreadable"_s && box->isVisible()) found.append(box);
  }
  return found;
}

// One check by hand, to its end: the feed is not configured, so the check tells its error.
void checkForUpdates(test::SimulatedProgram& sim) {
  Updater& updater = sim.program->updater();
  ASSERT_TRUE(QTest::qWaitFor([&] { return updater.canCheckForUpdates(); }, 10000));
  const int before = sim.updateAlerts.openCount();
  updater.checkForUpdates();
  ASSERT_TRUE(QTest::qWaitFor([&] { return sim.updateAlerts.openCount() == before + 1; }, 10000));
  sim.updateAlerts.answer(UpdateUserDriver::Answer::dismissed);
}

TEST(SettingsFile, IsReadAsWrittenAndNeverWritten) {
  enum class Made { file, linkToAFile, loop };
  struct Case {
    const char* name;
    Made made;
    QByteArray content;
    bool used;          // false: told, and the built-in settings apply
    QString lastCheck;  // the state's first value of the last check's time
    QString geometry;   // and of the document inspector's window
  };
  const QByteArray commented =
      "# Velto, by hand\n[backend]\n  # the local one\nbaseUrl = http://127.0.0.1:9/api/v1\n"
      "; the end\n";
  // As an older Velto wrote it: its groups in its own order, its state among the settings.
  const QByteArray older =
      "[backend]\nbaseUrl=http://127.0.0.1:9/api/v1\n\n[updates]\n"
      "lastCheckTime=2025-03-01T08:00:00.000Z\n\n[windows]\nDocumentDebugWindow=\"AdnQyw==\"\n";
  const Case cases[] = {
      {"# and ; comments", Made::file, commented, true, {}, {}},
      {"a link to a file", Made::linkToAFile, commented, true, {}, {}},
      {"a link in a loop", Made::loop, {}, false, {}, {}},
      {"an older file holding state", Made::file, older, true, u"2025-03-01T08:00:00.000Z"_s,
       u"AdnQyw=="_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::SimulatedProgram sim;
    const QString path = sim.settingsFile();
    const QString target = sim.folder.filePath(u"dotfiles/velto.conf"_s);
    const QString other = path + u".other"_s;
    if (c.made == Made::loop) {
      ASSERT_TRUE(QFile::link(other, path));
      ASSERT_TRUE(QFile::link(path, other));
    } else {
      const QString written = c.made == Made::linkToAFile ? target : path;
      ASSERT_TRUE(QDir().mkpath(QFileInfo(written).path()));
      QFile file(written);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      ASSERT_EQ(file.write(c.content), c.content.size());
      file.close();
      if (c.made == Made::linkToAFile) {
        ASSERT_TRUE(QFile::link(target, path));
      }
    }

    Log::Capture log;
    sim.start();
    const Settings& settings = sim.program->settings();
    EXPECT_EQ(settings.problem().has_value(), !c.used);
    if (c.used) {
      EXPECT_EQ(settings.backendBaseUrl(), QUrl(u"http://127.0.0.1:9/api/v1"_s));
    } else {
      EXPECT_TRUE(log.contains(
          app_log::settingsUnreadable(path, u"it is a symbolic link that leads back to itself"_s)))
          << log.lines().join(u'\n').toStdString();
      EXPECT_EQ(settings.backendBaseUrl(),
                Settings(sim.folder.filePath(u"none.conf"_s)).backendBaseUrl());
    }
    const QList<QMessageBox*> notices = settingsNotices();
    EXPECT_EQ(notices.size(), c.used ? 0 : 1);
    qDeleteAll(notices);
    EXPECT_EQ(sim.program->state().value(Updater::kLastCheckTimeKey), c.lastCheck);
    EXPECT_EQ(sim.program->state().value("windows/DocumentDebugWindow"), c.geometry);

    checkForUpdates(sim);
    const QString checked = sim.program->state().value(Updater::kLastCheckTimeKey);
    EXPECT_FALSE(checked.isEmpty());
    EXPECT_NE(checked, c.lastCheck);
    EXPECT_EQ(QSettings(sim.stateFile(), QSettings::IniFormat).value(u"updates/lastCheckTime"_s),
              checked)
        << "the time is in Velto's state file";
    sim.program.reset();

    switch (c.made) {
      case Made::file:
        EXPECT_EQ(contentOf(path), c.content);
        break;
      case Made::linkToAFile:
        EXPECT_EQ(QFileInfo(path).symLinkTarget(), target);
        EXPECT_EQ(contentOf(target), c.content);
        break;
      case Made::loop:
        EXPECT_EQ(QFileInfo(path).symLinkTarget(), other);
        EXPECT_EQ(QFileInfo(other).symLinkTarget(), path);
        break;
    }
    // The next start reads the state's own value, not the file's.
    sim.start();
    EXPECT_EQ(sim.program->state().value(Updater::kLastCheckTimeKey), checked);
    sim.program.reset();
    qDeleteAll(settingsNotices());
  }
}

}  // namespace
}  // namespace velto
