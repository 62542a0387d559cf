#include <gtest/gtest.h>

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>

#include "StandIn.h"
#include "TestSupport.h"
#include "platform/sim/MemorySecretStore.h"
#include "platform/sim/RecordingUrlOpener.h"
#include "service/HostedAuthClient.h"
#include "service/TransportError.h"

namespace velto {
namespace {

using namespace std::chrono_literals;
using standin::StandIn;

const QString kKey = QStringLiteral("session");
const QUrl kRedirect(QStringLiteral("rizoder://auth"));

class HostedAuthClientTest : public testing::Test {
 protected:
  HostedAuthClientTest() {
    registration = client->onAuthStateChange(
        [this](AuthChangeEvent event, const std::optional<AuthSession>& session) {
          events.append({event, session});
        });
  }

  QString toQ(const std::string& text) { return QString::fromStdString(text); }

  // Puts a session of the user in the store, as an earlier run of Velto left it.
  standin::MintedSession storeSession(const std::string& userId, std::chrono::seconds lifetime) {
    const auto minted = standIn.mintSession(userId, lifetime);
    const AuthSession session{toQ(minted.accessToken), toQ(minted.refreshToken), minted.expiresAt,
                              AuthUser{toQ(userId), QStringLiteral("test@velto.invalid")}};
    store.insert(kKey, QString::fromUtf8(QJsonDocument(session.toJson()).toJson()));
    return minted;
  }

  std::optional<AuthSession> stored() const {
    const QString text = store.contents().value(kKey);
    if (text.isEmpty()) return std::nullopt;
    auto session = AuthSession::fromJson(QJsonDocument::fromJson(text.toUtf8()).object());
    return session ? std::optional<AuthSession>(*session) : std::nullopt;
  }

  size_t requestsTo(const std::string& path) const {
    size_t count = 0;
    for (const auto& request : standIn.requests())
      count += request.path == path ? 1 : 0;
    return count;
  }

  QList<AuthChangeEvent> eventKinds() const {
    QList<AuthChangeEvent> kinds;
    for (const auto& [kind, session] : events)
      kinds.append(kind);
    return kinds;
  }

  // Follows the authorize address the client opened to the callback the service redirects to.
  QUrl callbackFromBrowser() {
    QNetworkAccessManager network;
    QNetworkRequest request(browser.requestedUrls().last());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    (void)QTest::qWaitFor([&] { return reply->isFinished(); }, 10000);
    return QUrl(QString::fromUtf8(reply->rawHeader("Location")));
  }

  StandIn standIn;
  MemorySecretStore store;
  RecordingUrlOpener browser;
  std::unique_ptr<HostedAuthClient> client = std::make_unique<HostedAuthClient>(
      QUrl(toQ(standIn.baseUrl())), toQ(standIn.anonKey()), store, browser,
      HostedAuthClient::Options{.signInTimeout = 60s});
  AuthStateRegistration registration;
  QList<std::pair<AuthChangeEvent, std::optional<AuthSession>>> events;
};

TEST_F(HostedAuthClientTest, TellsANewListenerTheStoredSessionFirst) {
  storeSession(StandIn::kTestUserId, 1h);
  QList<std::optional<AuthSession>> heard;
  client->onAuthStateChange([&](AuthChangeEvent event, const std::optional<AuthSession>& session) {
    EXPECT_EQ(event, AuthChangeEvent::initialSession);
    heard.append(session);
  });
  EXPECT_TRUE(heard.isEmpty()) << "the first event comes on a later turn";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.isEmpty(); }, 5000));
  ASSERT_TRUE(heard[0]);
  EXPECT_EQ(heard[0]->user.id, QString::fromLatin1(StandIn::kTestUserId));

  // The fixture's own listener, registered before anything was stored, heard it too.
  EXPECT_EQ(eventKinds(), QList<AuthChangeEvent>{AuthChangeEvent::initialSession});
}

TEST_F(HostedAuthClientTest, RenewsAnExpiringTokenOnceForConcurrentCallers) {
  const auto minted = storeSession(StandIn::kTestUserId, 30s);  // within the renewal margin
  auto first = client->session();
  auto second = client->session();
  const auto a = test::await(std::move(first));
  const auto b = test::await(std::move(second));
  ASSERT_TRUE(a) << a.error().description().toStdString();
  ASSERT_TRUE(b);
  EXPECT_EQ(a->accessToken, b->accessToken);
  EXPECT_NE(a->accessToken, toQ(minted.accessToken));
  EXPECT_EQ(requestsTo("/auth/v1/token"), 1u);

  // The rotated refresh token is stored before the callers hear of it.
  ASSERT_TRUE(stored());
  EXPECT_EQ(stored()->refreshToken, a->refreshToken);
  EXPECT_FALSE(standIn.isRefreshTokenValid(minted.refreshToken));
  EXPECT_TRUE(eventKinds().contains(AuthChangeEvent::tokenRefreshed));
}

// A renewal still in flight when the client goes ends for all of its callers, cancelled,
// and the session stays stored: nothing waits for ever on an answer that can no longer come.
TEST_F(HostedAuthClientTest, ARenewalInFlightWhenTheClientGoesEndsCancelled) {
  const auto minted = storeSession(StandIn::kTestUserId, 30s);  // within the renewal margin
  standIn.scriptNext("POST", "/auth/v1/token", {.status = 500, .delay = 20s});
  QList<Result<AuthSession>> outcomes;
  auto first = client->session().then(
      [&outcomes](Result<AuthSession> session) { outcomes.append(std::move(session)); });
  auto second = client->session().then(
      [&outcomes](Result<AuthSession> session) { outcomes.append(std::move(session)); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return requestsTo("/auth/v1/token") == 1; }, 10000));
  client.reset();
  // The caller that joined the renewal hears of it on a later turn.
  ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.size() == 2; }, 5000))
      << "the renewal is still waiting for its answer";
  for (const Result<AuthSession>& outcome : outcomes) {
    ASSERT_FALSE(outcome);
    ASSERT_TRUE(outcome.error().is<TransportError>())
        << outcome.error().description().toStdString();
    EXPECT_EQ(outcome.error().as<TransportError>()->code, QNetworkReply::OperationCanceledError);
  }
  ASSERT_TRUE(stored());
  EXPECT_EQ(stored()->accessToken, toQ(minted.accessToken));
}

// The client may go while the stored session is still being read (Velto quitting as it starts, a
// keyring slow to answer): every caller of the read gets nothing, and the client is not touched
// again.
TEST_F(HostedAuthClientTest, AStoreReadInFlightWhenTheClientGoesEndsWithNothing) {
  storeSession(StandIn::kTestUserId, 1h);
  auto first = client->storedSession();
  auto second = client->storedSession();
  ASSERT_FALSE(first.isReady()) << "the store answers on a later turn";
  client.reset();
  EXPECT_FALSE(test::await(std::move(first)));
  EXPECT_FALSE(test::await(std::move(second)));
}

TEST_F(HostedAuthClientTest, ARefusedRenewalEndsTheSessionAndAFailedOneKeepsIt) {
  storeSession(StandIn::kTestUserId, 10s);
  standIn.scriptNext("POST", "/auth/v1/token", {.status = 500, .body = R"({"msg":"unavailable"})"});
  standIn.scriptNext("POST", "/auth/v1/token", {.status = 200, .dropConnection = true});
  auto serverError = test::await(client->session());
  auto dropped = test::await(client->session());
  ASSERT_FALSE(serverError);
  EXPECT_EQ(serverError.error().description(), QStringLiteral("unavailable"));
  ASSERT_FALSE(dropped);
  EXPECT_TRUE(dropped.error().is<TransportError>()) << dropped.error().description().toStdString();
  EXPECT_TRUE(stored()) << "a failure that is not a refusal keeps the session";

  standIn.scriptNext(
      "POST", "/auth/v1/token",
      {.status = 400,
       .body = R"({"error":"invalid_grant","error_description":"Invalid Refresh Token"})"});
  auto refused = test::await(client->session());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().description(), QStringLiteral("Invalid Refresh Token"));
  EXPECT_FALSE(stored());
  EXPECT_EQ(events.last().first, AuthChangeEvent::sessionEnded);
  EXPECT_FALSE(events.last().second);
  EXPECT_FALSE(test::await(client->session())) << "nobody is signed in any more";
}

TEST_F(HostedAuthClientTest, SetsASessionFromCallbackTokens) {
  const auto good = standIn.mintSession(StandIn::kTestUserId, 1h);
  auto session = test::await(client->setSession(toQ(good.accessToken), toQ(good.refreshToken)));
  ASSERT_TRUE(session) << session.error().description().toStdString();
  EXPECT_EQ(session->accessToken, toQ(good.accessToken));
  EXPECT_EQ(session->user.email, QStringLiteral("test@velto.invalid"));
  EXPECT_EQ(stored(), *session);
  EXPECT_EQ(requestsTo("/auth/v1/token"), 0u) << "a live token is checked, not renewed";
  EXPECT_EQ(events.last().first, AuthChangeEvent::signedIn);

  const auto expired = standIn.mintSession(StandIn::kTestUserId, -10s);
  auto renewed =
      test::await(client->setSession(toQ(expired.accessToken), toQ(expired.refreshToken)));
  ASSERT_TRUE(renewed);
  EXPECT_NE(renewed->accessToken, toQ(expired.accessToken));
  EXPECT_EQ(requestsTo("/auth/v1/token"), 1u);

  QString tampered = toQ(good.accessToken);
  tampered[tampered.size() - 2] = tampered[tampered.size() - 2] == u'A' ? u'B' : u'A';
  auto rejected = test::await(client->setSession(tampered, toQ(good.refreshToken)));
  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().as<AuthClientError>()->statusCode, 401);
  EXPECT_EQ(stored(), *renewed) << "a refused session replaces nothing";

  auto unreadable =
      test::await(client->setSession(QStringLiteral("not-a-token"), QStringLiteral("r")));
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().as<AuthClientError>()->kind, AuthClientError::Kind::invalidToken);
}

TEST_F(HostedAuthClientTest, SignsOutLocallyEvenWhenTheServiceFails) {
  const auto minted = storeSession(StandIn::kTestUserId, 1h);
  standIn.scriptNext("POST", "/auth/v1/logout", {.status = 500});
  ASSERT_TRUE(test::await(client->signOut()));
  EXPECT_FALSE(stored());
  EXPECT_EQ(events.last().first, AuthChangeEvent::signedOut);
  EXPECT_EQ(requestsTo("/auth/v1/logout"), 1u);

  // With the service answering, the refresh token is revoked there as well.
  const auto again = storeSession(StandIn::kTestUserId, 1h);
  HostedAuthClient fresh(QUrl(toQ(standIn.baseUrl())), toQ(standIn.anonKey()), store, browser);
  ASSERT_TRUE(test::await(fresh.signOut()));
  EXPECT_FALSE(standIn.isRefreshTokenValid(again.refreshToken));
  EXPECT_FALSE(stored());
}

TEST_F(HostedAuthClientTest, SignsInWithPkceThroughTheBrowser) {
  const std::string user = standIn.createUser({.email = "g@velto.invalid"});
  standIn.setBrowserUser(user);
  auto signIn = client->signInWithOAuth(QStringLiteral("google"), kRedirect);
  ASSERT_EQ(browser.requestedUrls().size(), 1);
  const QUrlQuery authorize(browser.requestedUrls()[0]);
  EXPECT_EQ(authorize.queryItemValue("provider"), QStringLiteral("google"));
  EXPECT_EQ(authorize.queryItemValue("redirect_to", QUrl::FullyDecoded), kRedirect.toString());
  EXPECT_EQ(authorize.queryItemValue("code_challenge_method"), QStringLiteral("s256"));

  const QUrl callback = callbackFromBrowser();
  EXPECT_FALSE(client->handleCallback(QUrl(QStringLiteral("rizoder://other?code=x"))));
  ASSERT_TRUE(client->handleCallback(callback)) << callback.toString().toStdString();
  EXPECT_FALSE(client->handleCallback(callback)) << "the sign-in takes one callback";

  auto session = test::await(std::move(signIn));
  ASSERT_TRUE(session) << session.error().description().toStdString();
  EXPECT_EQ(session->user.id, toQ(user));
  EXPECT_EQ(stored(), *session);
  EXPECT_EQ(events.last().first, AuthChangeEvent::signedIn);

  // The challenge sent to the browser is the SHA-256 of the verifier the token endpoint got.
  const auto exchange = standIn.requests().back();
  const QJsonObject body =
      QJsonDocument::fromJson(QByteArray::fromStdString(exchange.body)).object();
  const QByteArray verifier = body.value("code_verifier").toString().toLatin1();
  EXPECT_GE(verifier.size(), 43);
  EXPECT_EQ(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals),
            authorize.queryItemValue("code_challenge").toLatin1());
}

TEST_F(HostedAuthClientTest, ASignInEndsDeniedCancelledOrTimedOut) {
  // A second sign-in cancels the first and waits for the browser's callback in its place.
  auto first = client->signInWithOAuth(QStringLiteral("google"), kRedirect);
  auto denied = client->signInWithOAuth(QStringLiteral("google"), kRedirect);
  auto firstResult = test::await(std::move(first));
  ASSERT_FALSE(firstResult);
  EXPECT_EQ(firstResult.error().as<AuthClientError>()->kind,
            AuthClientError::Kind::signInCancelled);
  standIn.denyNextAuthorize();
  ASSERT_TRUE(client->handleCallback(callbackFromBrowser()));
  auto deniedResult = test::await(std::move(denied));
  ASSERT_FALSE(deniedResult);
  EXPECT_EQ(deniedResult.error().as<AuthClientError>()->kind, AuthClientError::Kind::signInDenied);

  // A client of its own with a short time-out: the fixture's leaves a slow machine (valgrind)
  // time to follow the browser's redirect above.
  HostedAuthClient quick(QUrl(toQ(standIn.baseUrl())), toQ(standIn.anonKey()), store, browser,
                         HostedAuthClient::Options{.signInTimeout = 1s});
  auto late = quick.signInWithOAuth(QStringLiteral("google"), kRedirect);
  auto lateResult = test::await(std::move(late));  // nobody answers within the time-out
  ASSERT_FALSE(lateResult);
  EXPECT_EQ(lateResult.error().as<AuthClientError>()->kind, AuthClientError::Kind::signInTimedOut);
  EXPECT_FALSE(quick.handleCallback(QUrl(QStringLiteral("rizoder://auth?code=late"))))
      << "a callback after the time-out is not taken";
  EXPECT_FALSE(stored());
}

}  // namespace
}  // namespace velto
