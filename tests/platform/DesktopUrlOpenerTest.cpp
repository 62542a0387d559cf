// The browser Velto opens a page in gets the user's environment: none of the variables that tell
// Velto how to run (a demo's settings file, login item folder and instance, the web engine's
// sandbox switched off), which would reach the Velto the browser hands a link back to.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include "platform/x11/DesktopUrlOpener.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

TEST(DesktopUrlOpener, StartsTheBrowserWithTheUsersEnvironment) {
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
  const bool opened = DesktopUrlOpener().openUrl(page);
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

}  // namespace
}  // namespace velto
