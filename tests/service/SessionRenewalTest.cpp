// A request the backend refuses (401) renews the session once and goes out again; a renewal the
// service refuses ends the session. Against the stand-in, restarted with new signing keys
// where the service must no longer know the session.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "StandIn.h"
#include "StreamTestSupport.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "platform/sim/MemorySecretStore.h"
#include "platform/sim/RecordingUrlOpener.h"
#include "service/AuthenticationManager.h"
#include "service/BackendAPIClient.h"
#include "service/BackendAPIError.h"
#include "service/LogLines.h"

namespace velto {
namespace {

using standin::StandIn;

QString toQ(const std::string& text) {
  return QString::fromStdString(text);
}

const std::string kUsagePath = "/api/v1/usage/limit";
const std::string kStreamPath = "/api/v1/stream";
const std::string kTokenPath = "/auth/v1/token";

class SessionRenewalTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto minted = standIn->mintSession(StandIn::kTestUserId);
    signedInToken = toQ(minted.accessToken);
    refreshToken = minted.refreshToken;
    const AuthSession session{
        signedInToken, toQ(minted.refreshToken), minted.expiresAt,
        AuthUser{QString::fromLatin1(StandIn::kTestUserId), QStringLiteral("test@velto.invalid")}};
    store.insert(QStringLiteral("session"),
                 QString::fromUtf8(QJsonDocument(session.toJson()).toJson()));
    QSignalSpy restored(&account, &AuthenticationManager::sessionRestored);
    ASSERT_TRUE(restored.wait(10000));
    ASSERT_TRUE(account.isAuthenticated());
  }

  // What the account queued runs; lookups still in flight end, cancelled, as the account goes
  // (before the stand-in).
  void TearDown() override { test::runQueued(); }

  // The same service on the same address, with new signing keys: it knows no earlier token.
  void restartStandIn() {
    const int port = standIn->port();
    const std::string anonKey = standIn->anonKey();
    standIn.reset();
    standIn = std::make_unique<StandIn>(StandIn::Options{.port = port, .anonKey = anonKey});
  }

  size_t requestsTo(const std::string& path) const {
    size_t count = 0;
    for (const auto& request : standIn->requests())
      count += request.path == path ? 1 : 0;
    return count;
  }

  QStringList bearersTo(const std::string& path) const {
    QStringList bearers;
    for (const auto& request : standIn->requests()) {
      if (request.path == path)
        bearers.append(toQ(request.header("authorization").value_or("")).mid(7));
    }
    return bearers;
  }

  QString storedSession() const { return store.contents().value(QStringLiteral("session")); }

  std::unique_ptr<StandIn> standIn = std::make_unique<StandIn>();
  MemorySecretStore store;
  RecordingUrlOpener browser;
  Log::Capture log;
  AuthenticationManager account{{toQ(standIn->baseUrl()), toQ(standIn->anonKey())}, store, browser};
  BackendAPIClient backend{QUrl(toQ(standIn->apiBaseUrl())), account};
  QSignalSpy ended{&account, &AuthenticationManager::sessionEnded};
  QString signedInToken;
  std::string refreshToken;
};

TEST_F(SessionRenewalTest, ARefusedRequestRenewsTheSessionOnceAndGoesOutAgain) {
  // Two requests refused with the same token at once: one renewal serves both.
  standIn->scriptNext("GET", kUsagePath, {.status = 401});
  standIn->scriptNext("GET", kUsagePath, {.status = 401});
  auto first = backend.fetchUsageLimits();
  auto second = backend.fetchUsageLimits();
  const auto a = test::await(std::move(first));
  const auto b = test::await(std::move(second));
  ASSERT_TRUE(a) << a.error().description().toStdString();
  ASSERT_TRUE(b) << b.error().description().toStdString();
  EXPECT_EQ(requestsTo(kTokenPath), 1u);

  const QStringList bearers = bearersTo(kUsagePath);
  ASSERT_EQ(bearers.size(), 4);
  EXPECT_EQ(bearers[0], signedInToken);
  EXPECT_EQ(bearers[1], signedInToken);
  EXPECT_EQ(bearers[2], bearers[3]) << "both go out again with the renewed session's token";
  EXPECT_TRUE(storedSession().contains(bearers[2]));
  EXPECT_FALSE(storedSession().contains(toQ(refreshToken))) << "the renewed session is kept";
  EXPECT_TRUE(account.isAuthenticated());
  EXPECT_TRUE(ended.isEmpty());

  // Refused again after the renewal: the 401 stands; no second renewal, no loop.
  standIn->scriptNext("GET", kUsagePath, {.status = 401});
  standIn->scriptNext("GET", kUsagePath, {.status = 401});
  const auto twice = test::await(backend.fetchUsageLimits());
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().description(), QStringLiteral("Missing or invalid authorization"));
  EXPECT_EQ(requestsTo(kTokenPath), 2u);
  EXPECT_EQ(requestsTo(kUsagePath), 6u);
  EXPECT_TRUE(account.isAuthenticated()) << "the service renewed it: the session stands";
}

TEST_F(SessionRenewalTest, ARenewalTheRestartedServiceRefusesEndsTheSessionOnce) {
  restartStandIn();
  auto first = backend.fetchUsageLimits();
  auto second = backend.fetchUsageLimits();
  const auto a = test::await(std::move(first));
  const auto b = test::await(std::move(second));
  ASSERT_FALSE(a);
  ASSERT_FALSE(b);
  EXPECT_EQ(a.error().description(), QStringLiteral("Missing or invalid authorization"));
  EXPECT_EQ(requestsTo(kTokenPath), 1u);
  EXPECT_EQ(requestsTo(kUsagePath), 2u) << "nothing is sent again without a session";

  ASSERT_TRUE(QTest::qWaitFor([&] { return !account.isAuthenticated(); }, 5000));
  EXPECT_TRUE(storedSession().isEmpty()) << "the stored session is removed";
  EXPECT_TRUE(account.hasSessionEnded());
  EXPECT_EQ(ended.size(), 1);
  EXPECT_TRUE(log.contains(
      service_log::sessionEnded(QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"))))
      << log.lines().join(u'\n').toStdString();

  // Signed out, nothing goes out at all; a new sign-in clears the ended session.
  EXPECT_FALSE(test::await(backend.fetchUsageLimits()));
  EXPECT_EQ(requestsTo(kUsagePath), 2u);
  const auto minted = standIn->mintSession(StandIn::kTestUserId);
  ASSERT_TRUE(test::await(account.setSession(toQ(minted.accessToken), toQ(minted.refreshToken))));
  // Signed in once the name is looked up too (nothing of it may be left running at the end).
  ASSERT_TRUE(QTest::qWaitFor([&] { return account.userDisplayName().has_value(); }, 5000));
  EXPECT_TRUE(account.isAuthenticated());
  EXPECT_FALSE(account.hasSessionEnded());
  EXPECT_TRUE(test::await(backend.fetchUsageLimits()));
  EXPECT_EQ(ended.size(), 1);
}

TEST_F(SessionRenewalTest, AStreamIsSentAgainAfterARenewalOrEndsWithTheSession) {
  CompletionRequest request;
  request.userPrompt = QStringLiteral("fix it");
  request.userContext = QStringLiteral("<<id:1>> teh cat\n");

  standIn->scriptNext("POST", kStreamPath, {.status = 401});
  test::StreamRecorder renewed(backend.createStream(request));
  const auto& answered = renewed.waitForFinish();
  ASSERT_TRUE(answered.finished);
  EXPECT_FALSE(answered.error) << answered.error->description().toStdString();
  EXPECT_FALSE(answered.events.isEmpty());
  EXPECT_EQ(requestsTo(kStreamPath), 2u);
  EXPECT_EQ(requestsTo(kTokenPath), 1u);

  restartStandIn();
  test::StreamRecorder refused(backend.createStream(request));
  const auto& outcome = refused.waitForFinish();
  ASSERT_TRUE(outcome.finished);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->description(), QStringLiteral("Missing or invalid authorization"));
  EXPECT_TRUE(outcome.events.isEmpty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() == 1; }, 5000));
  EXPECT_FALSE(account.isAuthenticated());
  EXPECT_TRUE(storedSession().isEmpty());
}

}  // namespace
}  // namespace velto
