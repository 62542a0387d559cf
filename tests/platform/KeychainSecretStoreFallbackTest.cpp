// The keychain store where no Secret Service can be reached. Every case runs in a process of
// its own (CTest), because the session bus connections of GLib and Qt are made once.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "SecretStoreTestSupport.h"
#include "core/Log.h"
#include "platform/x11/KeychainSecretStore.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

const QString kWarning =
    u"⚠️ KeychainSecretStore: No secret service available; the session is kept in memory for "
    u"this run"_s;

// A session bus that offers no services to start, so nothing provides org.freedesktop.secrets.
constexpr auto kBareBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

class KeychainSecretStoreWithoutSecretService : public testing::Test {
 protected:
  QTemporaryDir dir;

  // The store, used the way the program uses it, keeps everything in memory, says so in one
  // line that never shows a secret, and writes no file.
  void expectSessionInMemory() {
    Log::Capture log;
    KeychainSecretStore store(u"velto-test"_s);
    const QString session = u"{\"refresh_token\":\"r-123\"}"_s;

    EXPECT_EQ(test::outcome(test::await(store.write(u"session"_s, session))), u"success"_s);
    EXPECT_TRUE(store.keepsInMemory());
    EXPECT_EQ(test::readSecret(store, u"session"_s), session);
    EXPECT_EQ(test::readSecret(store, u"other"_s), QString());
    EXPECT_EQ(test::outcome(test::await(store.remove(u"session"_s))), u"success"_s);
    EXPECT_EQ(test::readSecret(store, u"session"_s), QString());
    EXPECT_EQ(test::outcome(test::await(store.write(u"session"_s, session))), u"success"_s);

    EXPECT_EQ(log.lines(), QStringList{kWarning});
    QDirIterator files(qEnvironmentVariable("HOME"), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    EXPECT_FALSE(files.hasNext()) << "a file was written: " << files.next().toStdString();
  }
};

TEST_F(KeychainSecretStoreWithoutSecretService, NoSessionBus) {
  ASSERT_TRUE(dir.isValid());
  qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(u"unix:path="_s + dir.path() + u"/none"_s));
  expectSessionInMemory();
}

TEST_F(KeychainSecretStoreWithoutSecretService, SessionBusWithoutSecretService) {
  ASSERT_TRUE(dir.isValid());
  QFile config(dir.filePath(u"bus.conf"_s));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write(QString::fromUtf8(kBareBusConfig).arg(dir.path()).toUtf8());
  config.close();

  QProcess bus;
  bus.start(u"dbus-daemon"_s,
            {u"--config-file="_s + config.fileName(), u"--nofork"_s, u"--print-address"_s});
  ASSERT_TRUE(bus.waitForReadyRead(10'000)) << bus.errorString().toStdString();
  const QByteArray address = bus.readLine().trimmed();
  ASSERT_FALSE(address.isEmpty());
  qputenv("DBUS_SESSION_BUS_ADDRESS", address);

  expectSessionInMemory();
  bus.terminate();
  bus.waitForFinished();
}

}  // namespace
}  // namespace velto
