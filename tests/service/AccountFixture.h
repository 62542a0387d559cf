#pragma once

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTest>

#include "StandIn.h"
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

  void signIn(const std::string& userId) {
    const auto minted = standIn.mintSession(userId);
    auto signedIn = account->setSession(toQ(minted.accessToken), toQ(minted.refreshToken));
    ASSERT_TRUE(QTest::qWaitFor([&] { return account->isAuthenticated(); }, 5000))
        << "sign-in as " << userId << " did not complete";
  }

  size_t requestsTo(const std::string& method, const std::string& path) const {
    size_t count = 0;
    for (const auto& request : standIn.requests()) {
      count += request.method == method && request.path == path ? 1 : 0;
    }
    return count;
  }

  // Lets the account and whatever follows it finish their pending work.
  static void settle() { QTest::qWait(300); }

  standin::StandIn standIn;
  MemorySecretStore store;
  RecordingUrlOpener browser;
  Log::Capture log;
  std::unique_ptr<AuthenticationManager> account;
  std::unique_ptr<BackendAPIClient> backend;

  void launchAccount() {
    account = std::make_unique<AuthenticationManager>(
        AuthenticationManager::Configuration{toQ(standIn.baseUrl()), toQ(standIn.anonKey())}, store,
        browser);
    backend = std::make_unique<BackendAPIClient>(QUrl(toQ(standIn.apiBaseUrl())), *account);
  }
};

}  // namespace velto::test
