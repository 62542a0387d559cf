#pragma once

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "StandIn.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "platform/sim/MemorySecretStore.h"
#include "platform/sim/RecordingUrlOpener.h"
#include "service/AuthenticationManager.h"
#include "service/BackendAPIClient.h"

namespace velto::test {

inline QString toQ(const std::string& text) {
  return QString::fromStdString(text);
}

// The account and the backend client over the stand-in, as the program composes them.
class AccountFixture : public testing::Test {
 protected:
  // Leaves a session of the user in the store, as an earlier run would have.
  void storeSession(const std::string& userId, std::optional<QString> email = std::nullopt) {
    const auto minted = standIn.mintSession(userId);
    const AuthSession session{toQ(minted.accessToken), toQ(minted.refreshToken), minted.expiresAt,
                              AuthUser{toQ(userId), std::move(email)}};
    store.insert(QStringLiteral("session"),
                 QString::fromUtf8(QJsonDocument(session.toJson()).toJson()));
  }

  // Waits until the account has published the session stored at launch (or none) and looked up
  // the user's display name.
  void waitUntilRestored() {
    ASSERT_TRUE(!restored->isEmpty() || restored->wait(10000)) << "the account was not restored";
  }

  // Signs in a user who is not signed in yet and waits for the account's work that follows: the
  // user is published and the display name fetched (every user of these tests has one).
  void signIn(const std::string& userId) {
    const auto minted = standIn.mintSession(userId);
    auto signedIn = account->setSession(toQ(minted.accessToken), toQ(minted.refreshToken));
    ASSERT_TRUE(test::await(std::move(signedIn))) << "sign-in as " << userId << " failed";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return account->signedInUserId() == toQ(userId) && account->userDisplayName(); },
        10000))
        << "sign-in as " << userId << " did not complete";
  }

  // Signs out and waits until the account has published it; the managers clear at once.
  void signOut() {
    ASSERT_TRUE(test::await(account->signOut()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !account->signedInUserId(); }, 10000))
        << "the sign-out was not published";
  }

  size_t requestsTo(const std::string& method, const std::string& path) const {
    size_t count = 0;
    for (const auto& request : standIn.requests()) {
      count += request.method == method && request.path == path ? 1 : 0;
    }
    return count;
  }

  standin::StandIn standIn;
  MemorySecretStore store;
  RecordingUrlOpener browser;
  Log::Capture log;
  std::unique_ptr<AuthenticationManager> account;
  std::unique_ptr<BackendAPIClient> backend;
  std::unique_ptr<QSignalSpy> restored;
  // Where the backend client sends its requests: the stand-in's API unless a test sets another
  // address (a gate in front of it) before launchAccount().
  QString backendBaseUrl;

  // The account starts restoring the stored session on the next turn of the event loop.
  void launchAccount() {
    account = std::make_unique<AuthenticationManager>(
        AuthenticationManager::Configuration{toQ(standIn.baseUrl()), toQ(standIn.anonKey())}, store,
        browser);
    restored = std::make_unique<QSignalSpy>(account.get(), &AuthenticationManager::sessionRestored);
    const QString backendUrl =
        backendBaseUrl.isEmpty() ? toQ(standIn.apiBaseUrl()) : backendBaseUrl;
    backend = std::make_unique<BackendAPIClient>(QUrl(backendUrl), *account);
  }
};

}  // namespace velto::test
