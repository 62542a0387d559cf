#include <gtest/gtest.h>
#include <httplib.h>

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include "ServiceGate.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "core/Json.h"
#include "core/Log.h"
#include "platform/sim/MemorySecretStore.h"
#include "platform/sim/RecordingUrlOpener.h"
#include "service/AuthenticationManager.h"
#include "service/BackendAPIClient.h"
#include "service/LogLines.h"
#include "service/SignInCallback.h"
#include "service/TransportError.h"

namespace velto {
namespace {

using namespace std::chrono_literals;
using standin::StandIn;
using AuthError = AuthenticationManager::AuthError;

QString toQ(const std::string& text) {
  return QString::fromStdString(text);
}

class AuthenticationManagerTest : public testing::Test {
 protected:
  // Leaves a session of the user in the store, as an earlier run would have.
  void storeSession(const std::string& userId, std::chrono::seconds lifetime = 1h,
                    std::optional<QString> email = std::nullopt) {
    // The lifetime sets the session's expiry. 10s makes it due for renewal on first use, and a
    // negative value such as -8h stores a token that has already expired.
    const auto minted = standIn.mintSession(userId, lifetime);
    const AuthSession session{toQ(minted.accessToken), toQ(minted.refreshToken), minted.expiresAt,
                              AuthUser{toQ(userId), email}};
    // The value has the shape of AuthSession::toJson, so a test can decode it back, as the renewal
    // test does.
    store.insert(QStringLiteral("session"),
                 QString::fromUtf8(QJsonDocument(session.toJson()).toJson()));
  }

  // The account, once it has restored the stored session (state, then display name).
  std::unique_ptr<AuthenticationManager> launch(
      QString projectUrl = {}, QUrl signInCallback = SignInCallback::forInstance({})) {
    if (projectUrl.isNull()) projectUrl = toQ(standIn.baseUrl());
    auto account = std::make_unique<AuthenticationManager>(
        AuthenticationManager::Configuration{projectUrl, toQ(standIn.anonKey()), signInCallback},
        store, browser);
    // The spy is attached before wait spins the event loop. EXPECT rather than ASSERT is used
    // because gtest's ASSERT only works in void functions; the account is still returned so the
    // test's own checks report the failure.
    QSignalSpy restored(account.get(), &AuthenticationManager::sessionRestored);
    EXPECT_TRUE(restored.wait(10000)) << "the account was not restored";
    return account;
  }

  StandIn standIn;
  MemorySecretStore store;
  RecordingUrlOpener browser;
  Log::Capture log;
};

TEST_F(AuthenticationManagerTest, APlaceholderAddressLeavesTheAccountWithoutAClient) {
  // The configured address is not usable, so the account logs credentialsNotConfigured as its only
  // line and keeps no client.
  auto account = launch(QStringLiteral("YOUR_SUPABASE_URL"));
  EXPECT_EQ(log.entries(), QList<Log::Line>{service_log::credentialsNotConfigured()});
  EXPECT_FALSE(account->isAuthenticated());

  // Without a client, each call fails with clientNotInitialized or the matching description, and
  // none reaches the network.
  auto token = test::await(account->getAccessToken());
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().description(),
            QStringLiteral("Supabase client not initialized. Please check your configuration."));
  EXPECT_FALSE(test::await(account->setSession("a", "r")));
  EXPECT_FALSE(account->isAuthenticated());
  EXPECT_EQ(test::await(account->currentUserId()).error(),
            Error(AuthError{AuthError::Kind::clientNotInitialized}));
}

TEST_F(AuthenticationManagerTest, AStoredSessionSignsInAtLaunchWithTheDisplayName) {
  // The email comes from the stored session. "Test User" can only come from the name lookup, which
  // launch has waited for.
  storeSession(StandIn::kTestUserId, 1h, QStringLiteral("test@velto.invalid"));
  auto account = launch();
  EXPECT_TRUE(account->isAuthenticated());
  EXPECT_EQ(account->userEmail(), QStringLiteral("test@velto.invalid"));
  EXPECT_EQ(account->userDisplayName(), QStringLiteral("Test User"));
  EXPECT_EQ(test::await(account->currentUserId()), QString::fromLatin1(StandIn::kTestUserId));

  // The account is the backend's token provider.
  BackendAPIClient backend(QUrl(toQ(standIn.apiBaseUrl())), *account);
  EXPECT_TRUE(test::await(backend.fetchUsageLimits()));
}

// The account both reads the stored session itself at launch and hears it from the client's
// first event: whatever it restores is announced once.
TEST_F(AuthenticationManagerTest, TheRestoredStateIsAnnouncedOnce) {
  // Both passes share one store, so the order matters: the false pass runs before anything is
  // stored.
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "a stored session" : "none stored");
    if (stored) storeSession(StandIn::kTestUserId, 1h, QStringLiteral("test@velto.invalid"));
    log.clear();
    // Built directly rather than through launch, so that both spies exist before either signal can
    // fire.
    AuthenticationManager account({toQ(standIn.baseUrl()), toQ(standIn.anonKey())}, store, browser);
    QSignalSpy announced(&account, &AuthenticationManager::isAuthenticatedChanged);
    QSignalSpy restored(&account, &AuthenticationManager::sessionRestored);
    ASSERT_TRUE(restored.wait(10000));
    // Both have answered: the client's first event (restored) and the read at launch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !account.isRestoringSession(); }, 10000));
    // Delivers any queued signals, so a late second announcement would be counted.
    test::runQueued();
    EXPECT_EQ(account.isAuthenticated(), stored);
    // One announcement in both passes, even when the restored state is signed out.
    EXPECT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.first().first().toBool(), stored);
    EXPECT_EQ(account.userEmail(),
              stored ? std::optional(QStringLiteral("test@velto.invalid")) : std::nullopt);
  }
}

TEST_F(AuthenticationManagerTest, AUserWithoutEmailOrDetailsIsAuthenticatedAsUnknown) {
  // A user with no email and no details row. The failed name lookup leaves the name unset and does
  // not end the session.
  const auto user = standIn.createUser({.hasDetails = false});
  storeSession(user);
  auto account = launch();
  EXPECT_TRUE(account->isAuthenticated());
  EXPECT_EQ(account->userEmail(), std::nullopt);
  EXPECT_EQ(account->userDisplayName(), std::nullopt) << "a missing row leaves the name alone";
  EXPECT_FALSE(account->hasSessionEnded());
}

TEST_F(AuthenticationManagerTest, ANullDisplayNameLeavesTheNameAlone) {
  // A row exists but its name is null. The lookup at launch leaves the name alone, while an
  // explicit fetch reports a DecodingError.
  const auto user = standIn.createUser({.email = "n@velto.invalid"});  // a row with a null name
  storeSession(user);
  auto account = launch();
  EXPECT_TRUE(account->isAuthenticated());
  EXPECT_EQ(account->userDisplayName(), std::nullopt);
  auto name = test::await(account->fetchUserDisplayName());
  ASSERT_FALSE(name);
  EXPECT_TRUE(name.error().is<json::DecodingError>());
}

// Signed out, the token call reports the account's own notAuthenticated error, but currentUserId
// passes on the auth client's error type.
TEST_F(AuthenticationManagerTest, SignedOutTheTokenIsNotAuthenticatedAndTheUserIdTheClientsError) {
  auto account = launch();
  EXPECT_FALSE(account->isAuthenticated());

  auto token = test::await(account->getAccessToken());
  EXPECT_EQ(token.error(), Error(AuthError{AuthError::Kind::notAuthenticated}));
  EXPECT_EQ(token.error().description(),
            QStringLiteral("User is not authenticated. Please sign in."));
  auto userId = test::await(account->currentUserId());
  ASSERT_FALSE(userId);
  EXPECT_TRUE(userId.error().is<AuthClientError>());
}

TEST_F(AuthenticationManagerTest, ARefusedRenewalSignsOut) {
  // The scripted 400 answers the renewal that the 10-second lifetime triggers at launch. That
  // refusal is what signs the account out.
  storeSession(StandIn::kTestUserId, 10s);  // renewed on first use
  standIn.scriptNext("POST", "/auth/v1/token",
                     {.status = 400, .body = R"({"error":"invalid_grant"})"});
  auto account = launch();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !account->isAuthenticated(); }, 10000));
  EXPECT_EQ(test::await(account->getAccessToken()).error(),
            Error(AuthError{AuthError::Kind::notAuthenticated}));
}

// Overnight the access token expired; the service is out of reach at launch. The session is
// still the user's: the token fails with the reason, and is renewed once the service answers.
TEST_F(AuthenticationManagerTest, ARenewalThatCannotReachTheServiceKeepsTheSession) {
  // The token expired eight hours ago. The decoded copy keeps the old access token to compare with
  // the renewed one.
  storeSession(StandIn::kTestUserId, -8h, QStringLiteral("test@velto.invalid"));
  const QString stored = store.contents().value(QStringLiteral("session"));
  const auto expired = json::decodeBytes<AuthSession>(stored.toUtf8());
  ASSERT_TRUE(expired);
  test::ServiceGate gate(quint16(standIn.port()));
  gate.shut();
  auto account = launch(gate.baseUrl());
  EXPECT_TRUE(account->isAuthenticated());
  EXPECT_FALSE(account->hasSessionEnded());

  // In both passes (the implicit renewal inside getAccessToken, then an explicit renewal of the
  // expired token) the refused connection comes back as a TransportError. The session stays
  // authenticated and the stored value stays byte for byte as it was.
  for (const bool rejected : {false, true}) {
    auto token = test::await(rejected ? account->renewAccessToken(expired->accessToken)
                                      : account->getAccessToken());
    ASSERT_FALSE(token);
    EXPECT_TRUE(token.error().is<TransportError>()) << token.error().description().toStdString();
    EXPECT_EQ(token.error().description(), QStringLiteral("Connection refused"));
  }
  EXPECT_TRUE(account->isAuthenticated());
  EXPECT_EQ(store.contents().value(QStringLiteral("session")), stored) << "kept as it was";

  // Once the gate opens, the next token request renews: the new token differs from the expired
  // one. The name lookup that failed at launch then succeeds.
  ASSERT_TRUE(gate.open());
  auto token = test::await(account->getAccessToken());
  ASSERT_TRUE(token) << token.error().description().toStdString();
  EXPECT_NE(*token, expired->accessToken);
  EXPECT_TRUE(account->isAuthenticated());
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return account->userDisplayName() == QStringLiteral("Test User"); }, 10000));
}

TEST_F(AuthenticationManagerTest, SessionFromTokensThenSignOutClearsTheUser) {
  auto account = launch();
  const auto minted = standIn.mintSession(StandIn::kTestUserId);
  ASSERT_TRUE(test::await(account->setSession(toQ(minted.accessToken), toQ(minted.refreshToken))));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return account->userDisplayName() == QStringLiteral("Test User"); }, 10000));
  EXPECT_TRUE(account->isAuthenticated());

  // signOut resolves before the state is published, hence the wait. Email and name are cleared
  // together with the session.
  ASSERT_TRUE(test::await(account->signOut()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !account->isAuthenticated(); }, 10000));
  EXPECT_EQ(account->userEmail(), std::nullopt);
  EXPECT_EQ(account->userDisplayName(), std::nullopt) << "the name goes with the session";
  // No log line may contain either raw token.
  for (const QString& line : log.lines()) {
    EXPECT_FALSE(line.contains(toQ(minted.accessToken)) || line.contains(toQ(minted.refreshToken)));
  }
}

TEST_F(AuthenticationManagerTest, GoogleSignInLogsItsOutcome) {
  auto account = launch();
  standIn.denyNextAuthorize();
  auto signIn = account->signInWithGoogle();
  ASSERT_EQ(browser.requestedUrls().size(), 1);
  // The error_description is percent-decoded, so "Denied%20here" becomes the failure's description
  // and its log line.
  EXPECT_TRUE(account->supabaseClient()->handleCallback(
      QUrl(QStringLiteral("rizoder://auth?error=access_denied&error_description=Denied%20here"))));
  auto result = test::await(std::move(signIn));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().description(), QStringLiteral("Denied here"));
  EXPECT_TRUE(log.contains(service_log::googleSignInFailed(QStringLiteral("Denied here"))));
  EXPECT_FALSE(account->isAuthenticated());
}

// A Google sign-in of another instance's Velto comes back to that Velto's callback.
TEST_F(AuthenticationManagerTest, GoogleSignInReturnsToTheInstancesCallback) {
  // With instance "demo", the redirect_to parameter of the authorize URL carries instance=demo.
  auto account = launch({}, SignInCallback::forInstance(QStringLiteral("demo")));
  auto signIn = account->signInWithGoogle();
  ASSERT_EQ(browser.requestedUrls().size(), 1);
  const QUrl authorize = browser.requestedUrls().first();
  EXPECT_EQ(QUrlQuery(authorize).queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded),
            QStringLiteral("rizoder://auth?instance=demo"));
  httplib::Client service("127.0.0.1", standIn.port());
  const auto redirected =
      service.Get((authorize.path() + u'?' + authorize.query(QUrl::FullyEncoded)).toStdString());
  ASSERT_TRUE(redirected);
  const QUrl callback(QString::fromStdString(redirected->get_header_value("Location")));
  EXPECT_EQ(SignInCallback::instanceOf(callback), QStringLiteral("demo"));
  EXPECT_TRUE(account->supabaseClient()->handleCallback(callback));
  EXPECT_TRUE(test::await(std::move(signIn)));
}

}  // namespace
}  // namespace velto
