#include <gtest/gtest.h>

#include "SecretStoreTestSupport.h"
#include "platform/SecretStoreError.h"
#include "platform/sim/MemorySecretStore.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using Contents = QMap<QString, QString>;

TEST(MemorySecretStore, WritesReadsAndRemovesSecrets) {
  MemorySecretStore store;
  EXPECT_EQ(test::readSecret(store, u"session"_s), QString());

  auto writing = store.write(u"session"_s, u"first"_s);
  EXPECT_FALSE(writing.isReady()) << "results must come on a later turn, as from a keychain";
  EXPECT_EQ(test::outcome(test::await(std::move(writing))), u"success"_s);
  EXPECT_EQ(test::outcome(test::await(store.write(u"session"_s, u"second"_s))), u"success"_s);
  EXPECT_EQ(test::readSecret(store, u"session"_s), u"second"_s);
  EXPECT_EQ(store.contents(), (Contents{{u"session"_s, u"second"_s}}));

  EXPECT_EQ(test::outcome(test::await(store.remove(u"session"_s))), u"success"_s);
  EXPECT_EQ(test::readSecret(store, u"session"_s), QString());
  EXPECT_EQ(test::outcome(test::await(store.remove(u"session"_s))), u"success"_s);
  EXPECT_TRUE(store.contents().isEmpty());
}

TEST(MemorySecretStore, WritingAnEmptySecretRemovesTheKey) {
  MemorySecretStore store;
  store.insert(u"session"_s, u"old"_s);
  EXPECT_EQ(test::outcome(test::await(store.write(u"session"_s, QString()))), u"success"_s);
  EXPECT_TRUE(store.contents().isEmpty());
}

TEST(MemorySecretStore, FailsTheNextOperationsAndChangesNothing) {
  MemorySecretStore store;
  store.insert(u"session"_s, u"kept"_s);
  store.failNext(u"The keychain is locked"_s, 3);

  const Result<> written = test::await(store.write(u"session"_s, u"lost"_s));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), Error(SecretStoreError{u"The keychain is locked"_s}));
  EXPECT_EQ(test::outcome(test::await(store.remove(u"session"_s))), u"The keychain is locked"_s);
  const Result<QString> read = test::await(store.read(u"session"_s));
  ASSERT_FALSE(read);
  EXPECT_TRUE(read.error().is<SecretStoreError>());
  EXPECT_EQ(store.contents(), (Contents{{u"session"_s, u"kept"_s}}));

  EXPECT_EQ(test::readSecret(store, u"session"_s), u"kept"_s) << "only three operations fail";
}

}  // namespace
}  // namespace velto
