// The keychain store against a real Secret Service. with-keyring.sh runs every case in its own
// D-Bus session with an unlocked gnome-keyring whose files live in a temporary home, so each
// case starts with an empty keyring.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

#include "SecretStoreTestSupport.h"
#include "core/Log.h"
#include "platform/SecretStoreError.h"
#include "platform/x11/KeychainSecretStore.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

const QString kService = u"velto-test"_s;

QDBusMessage secretServiceCall(const QString& path, const QString& interface,
                               const QString& method) {
  return QDBusMessage::createMethodCall(u"org.freedesktop.secrets"_s, path, interface, method);
}

// The keyring's default collection, straight from the Secret Service.
QDBusObjectPath defaultCollection() {
  const QDBusReply<QDBusObjectPath> collection = QDBusConnection::sessionBus().call(
      secretServiceCall(u"/org/freedesktop/secrets"_s, u"org.freedesktop.Secret.Service"_s,
                        u"ReadAlias"_s)
      << u"default"_s);
  EXPECT_TRUE(collection.isValid()) << collection.error().message().toStdString();
  return collection.value();
}

// How many items the keyring holds, whoever wrote them.
qsizetype keyringItemCount() {
  const QDBusMessage reply = QDBusConnection::sessionBus().call(
      secretServiceCall(defaultCollection().path(), u"org.freedesktop.DBus.Properties"_s, u"Get"_s)
      << u"org.freedesktop.Secret.Collection"_s << u"Items"_s);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    ADD_FAILURE() << reply.errorMessage().toStdString();
    return -1;
  }
  const QVariant items = reply.arguments().value(0).value<QDBusVariant>().variant();
  return qdbus_cast<QList<QDBusObjectPath>>(items).size();
}

TEST(KeychainSecretStore, WritesReadsAndRemovesSecretsInTheKeyring) {
  Log::Capture log;
  KeychainSecretStore store(kService);
  // Beyond ASCII on purpose: the text must come back exactly.
  const QString first = u"{\"refresh_token\":\"a\\nb\",\"name\":\"Zoë 😀\"}\n"_s;
  const QString second = u"{\"refresh_token\":\"renewed\"}"_s;

  EXPECT_EQ(test::readSecret(store, u"session"_s), QString());
  EXPECT_EQ(test::outcome(test::await(store.write(u"session"_s, first))), u"success"_s);
  EXPECT_EQ(test::readSecret(store, u"session"_s), first);
  EXPECT_EQ(test::outcome(test::await(store.write(u"session"_s, second))), u"success"_s);
  EXPECT_EQ(keyringItemCount(), 1) << "a second write replaces the item";
  {
    KeychainSecretStore fresh(kService);  // reads the keyring, not what `store` holds
    EXPECT_EQ(test::readSecret(fresh, u"session"_s), second);
  }

  EXPECT_EQ(test::outcome(test::await(store.remove(u"session"_s))), u"success"_s);
  EXPECT_EQ(test::readSecret(store, u"session"_s), QString());
  EXPECT_EQ(keyringItemCount(), 0);
  EXPECT_EQ(test::outcome(test::await(store.remove(u"session"_s))), u"success"_s);

  EXPECT_EQ(test::outcome(test::await(store.write(u"session"_s, second))), u"success"_s);
  EXPECT_EQ(test::outcome(test::await(store.write(u"session"_s, QString()))), u"success"_s);
  EXPECT_EQ(keyringItemCount(), 0) << "an empty secret removes the item";

  EXPECT_FALSE(store.keptForThisRunOnly().has_value());
  EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
}

TEST(KeychainSecretStore, KeysBelongToTheService) {
  KeychainSecretStore velto(kService);
  KeychainSecretStore other(u"velto-test-other"_s);
  ASSERT_EQ(test::outcome(test::await(velto.write(u"session"_s, u"mine"_s))), u"success"_s);

  EXPECT_EQ(test::readSecret(other, u"session"_s), QString());
  EXPECT_EQ(test::outcome(test::await(other.remove(u"session"_s))), u"success"_s);
  EXPECT_EQ(test::readSecret(velto, u"session"_s), u"mine"_s);
}

// A Secret Service that is there but refuses (here: a locked keyring nobody can unlock, as no
// prompt can be shown) is an error for the caller, not a reason to keep the session in memory.
TEST(KeychainSecretStore, LockedKeyringIsAnError) {
  const QDBusMessage locked = QDBusConnection::sessionBus().call(
      secretServiceCall(u"/org/freedesktop/secrets"_s, u"org.freedesktop.Secret.Service"_s,
                        u"Lock"_s)
      << QVariant::fromValue(QList<QDBusObjectPath>{defaultCollection()}));
  ASSERT_EQ(locked.type(), QDBusMessage::ReplyMessage) << locked.errorMessage().toStdString();

  Log::Capture log;
  KeychainSecretStore store(kService);
  const Result<> written = test::await(store.write(u"session"_s, u"secret"_s));
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().is<SecretStoreError>())
      << written.error().description().toStdString();
  EXPECT_FALSE(store.keptForThisRunOnly().has_value());
  EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
}

// A locked keyring that holds the session: the read is a failure that says so, not "no
// session" (which would send the user to the sign-in as though they had signed out).
TEST(KeychainSecretStore, ReadFromALockedKeyringIsAnError) {
  KeychainSecretStore store(kService);
  ASSERT_TRUE(test::await(store.write(u"session"_s, u"secret"_s)));
  const QDBusMessage locked = QDBusConnection::sessionBus().call(
      secretServiceCall(u"/org/freedesktop/secrets"_s, u"org.freedesktop.Secret.Service"_s,
                        u"Lock"_s)
      << QVariant::fromValue(QList<QDBusObjectPath>{defaultCollection()}));
  ASSERT_EQ(locked.type(), QDBusMessage::ReplyMessage) << locked.errorMessage().toStdString();

  const Result<QString> read = test::await(store.read(u"session"_s));
  ASSERT_FALSE(read) << "read: \"" << read->toStdString() << '"';
  EXPECT_TRUE(read.error().is<SecretStoreError>()) << read.error().description().toStdString();
  EXPECT_FALSE(store.keptForThisRunOnly().has_value());
  // A key the locked keyring does not hold is still nothing.
  const Result<QString> other = test::await(store.read(u"other"_s));
  ASSERT_TRUE(other) << other.error().description().toStdString();
  EXPECT_EQ(*other, QString());
}

}  // namespace
}  // namespace velto
