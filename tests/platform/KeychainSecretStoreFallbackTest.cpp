// The keychain store where no Secret Service can be reached. Every case runs in a process of
// its own (CTest), because the session bus connections of GLib and Qt are made once.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "PrivateBus.h"
#include "SecretStoreTestSupport.h"
#include "core/Log.h"
#include "platform/x11/KeychainSecretStore.h"
#include "platform/x11/LogLines.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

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
    EXPECT_EQ(store.keptForThisRunOnly(), u"No secret service available"_s);
    EXPECT_EQ(test::readSecret(store, u"session"_s), session);
    EXPECT_EQ(test::readSecret(store, u"other"_s), QString());
    EXPECT_EQ(test::outcome(test::await(store.remove(u"session"_s))), u"success"_s);
    EXPECT_EQ(test::readSecret(store, u"session"_s), QString());
    EXPECT_EQ(test::outcome(test::await(store.write(u"session"_s, session))), u"success"_s);

    EXPECT_EQ(log.lines().count(x11_log::sessionKeptInMemory()), 1);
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
  // A session bus that offers no services to start, so nothing provides org.freedesktop.secrets.
  test::PrivateBus bus;
  const QByteArray address = bus.address();
  ASSERT_FALSE(address.isEmpty());
  qputenv("DBUS_SESSION_BUS_ADDRESS", address);

  expectSessionInMemory();
}

}  // namespace
}  // namespace velto
