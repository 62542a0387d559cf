#include <gtest/gtest.h>
#include <httplib.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

#include "StandIn.h"

namespace velto {
namespace {

using standin::MintedSession;
using standin::StandIn;

// An HTTP outcome that tests can compare field by field; when no response arrives, as with a
// dropped connection, status stays 0 and body and headers stay empty.
struct Reply {
  int status = 0;  // 0: no response
  std::string body;
  httplib::Headers headers;

  // A body that is not a JSON object, or is empty, gives an empty QJsonObject, so a comparison
  // with an expected object fails instead of throwing.
  QJsonObject object() const {
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
  }
  // An absent header gives an empty string, so prefix checks on Location fail plainly rather than
  // dereferencing end().
  std::string header(const char* name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
};

// Decodes the middle segment of a JWT with no signature check; a token with no dot gives an empty
// part and so an empty object, e.g. for "not.a.jwt" the part "a" does not decode to JSON.
QJsonObject jwtPayload(const std::string& token) {
  const QByteArray part = QByteArray::fromStdString(token).split('.').value(1);
  return QJsonDocument::fromJson(QByteArray::fromBase64(part, QByteArray::Base64UrlEncoding))
      .object();
}

// The S256 challenge of PKCE: SHA-256 of the verifier, base64url-encoded without padding, which
// authorize sends and exchange later checks against the verifier.
std::string challengeOf(const std::string& verifier) {
  return QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256)
      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
      .toStdString();
}

std::string bodyOf(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The one query shape the user_details endpoint answers; UserDetailsRefusesOtherQueries shows that
// each variation of it is refused with 400.
std::string detailsPath(const std::string& userId) {
  return "/rest/v1/user_details?select=display_name&user_id=eq." + userId;
}

// The default PKCE verifier; appending "x" gives the mismatching one used to check that exchange
// compares verifiers.
const std::string kVerifier = "a-verifier-of-the-required-length-0123456789-abcdefghijklmnop";
// The PostgREST single-object media type: with it the endpoint answers one object or 406; without
// it, an array of rows.
const std::string kSingleObject = "application/vnd.pgrst.object+json";

class AuthStandInTest : public testing::Test {
 protected:
  StandIn standIn{StandIn::Options{.authCodeLifetime = std::chrono::seconds(60)}};

  // A null result means the transport failed, so the Reply keeps status 0, which lets tests tell a
  // dropped connection from an HTTP error.
  static Reply send(httplib::Result result) {
    if (!result) return {};
    return {result->status, result->body, result->headers};
  }

  // Requests carry the anon key unless the headers name an apikey of their own.
  httplib::Headers withKey(httplib::Headers headers) const {
    // Added only when absent, so a test can send an empty or wrong apikey and see it refused
    // instead of having it replaced.
    if (!headers.contains("apikey")) headers.emplace("apikey", standIn.anonKey());
    return headers;
  }

  Reply get(const std::string& path, httplib::Headers headers = {}) {
    // A fresh client per request shares no connection between calls, so a dropped connection
    // affects only the request that met it.
    httplib::Client client("127.0.0.1", standIn.port());
    return send(client.Get(path, withKey(std::move(headers))));
  }

  Reply post(const std::string& path, const std::string& body, httplib::Headers headers = {}) {
    httplib::Client client("127.0.0.1", standIn.port());
    // Sent as application/json even with an empty body, as the logout and key-check calls do.
    return send(client.Post(path, withKey(std::move(headers)), body, "application/json"));
  }

  static httplib::Headers bearer(const std::string& token) {
    return {{"Authorization", "Bearer " + token}};
  }

  Reply refresh(const std::string& refreshToken) {
    return post("/auth/v1/token?grant_type=refresh_token",
                bodyOf({{"refresh_token", QString::fromStdString(refreshToken)}}));
  }

  // The code of a successful authorize for this verifier.
  std::string authorize(const std::string& verifier = kVerifier) {
    const Reply reply =
        get("/auth/v1/authorize?provider=google&redirect_to=velto%3A%2F%2Fcallback"
            "&code_challenge=" +
            challengeOf(verifier) + "&code_challenge_method=s256");
    // On any status but 302 the Location header is missing and the returned code is empty, which
    // the PKCE test catches with ASSERT_FALSE.
    EXPECT_EQ(reply.status, 302);
    return QUrlQuery(QUrl(QString::fromStdString(reply.header("Location"))))
        .queryItemValue(QStringLiteral("code"))
        .toStdString();
  }

  Reply exchange(const std::string& code, const std::string& verifier) {
    return post("/auth/v1/token?grant_type=pkce",
                bodyOf({{"auth_code", QString::fromStdString(code)},
                        {"code_verifier", QString::fromStdString(verifier)}}));
  }
};

// Each endpoint, including an unknown auth path, is checked for the key before anything else: an
// empty or wrong key gets 401 with the same message, while the anon key gets any other answer.
TEST_F(AuthStandInTest, AuthAndRestRequestsNeedTheAnonKey) {
  const std::pair<const char*, const char*> endpoints[] = {
      {"POST", "/auth/v1/token?grant_type=refresh_token"},
      {"GET", "/auth/v1/user"},
      {"POST", "/auth/v1/logout?scope=local"},
      {"GET", "/auth/v1/elsewhere"},
      {"GET", "/rest/v1/user_details?select=display_name&user_id=eq.x"},
  };
  for (const auto& [method, path] : endpoints) {
    for (const std::string key : {"", "wrong-key"}) {
      const httplib::Headers headers{{"apikey", key}};
      const Reply reply =
          std::string(method) == "GET" ? get(path, headers) : post(path, "", headers);
      EXPECT_EQ(reply.status, 401) << path << " with key '" << key << "'";
      EXPECT_EQ(reply.body, R"({"message":"Invalid API key"})") << path;
    }
    const Reply keyed = std::string(method) == "GET" ? get(path) : post(path, "");
    EXPECT_NE(keyed.body, R"({"message":"Invalid API key"})") << path << " with the anon key";
  }

  // The default anon key is a JWT whose payload holds exactly these two claims, which is why the
  // user endpoint later refuses it with "invalid claims".
  EXPECT_EQ(jwtPayload(standIn.anonKey()),
            (QJsonObject{{"role", "anon"}, {"iss", "velto-standin"}}));
  StandIn configured{StandIn::Options{.anonKey = "configured-key"}};
  EXPECT_EQ(configured.anonKey(), "configured-key");
}

TEST_F(AuthStandInTest, RefreshTokensRotateAndCannotBeReused) {
  const std::string userId = standIn.createUser({.email = "ada@example.com"});
  const MintedSession minted = standIn.mintSession(userId);
  // Read before the refresh, so expires_at should fall within 5 seconds of now plus the
  // 3600-second lifetime.
  const qint64 now = QDateTime::currentSecsSinceEpoch();

  const Reply first = refresh(minted.refreshToken);
  ASSERT_EQ(first.status, 200) << first.body;
  const QJsonObject session = first.object();
  EXPECT_EQ(session.value("token_type"), "bearer");
  EXPECT_EQ(session.value("expires_in"), 3600);
  EXPECT_NEAR(session.value("expires_at").toDouble(), now + 3600, 5);
  EXPECT_EQ(session.value("user").toObject(), (QJsonObject{{"id", QString::fromStdString(userId)},
                                                           {"email", "ada@example.com"},
                                                           {"aud", "authenticated"},
                                                           {"role", "authenticated"}}));
  const std::string accessToken = session.value("access_token").toString().toStdString();
  const QJsonObject claims = jwtPayload(accessToken);
  EXPECT_EQ(claims.value("sub").toString().toStdString(), userId);
  EXPECT_EQ(claims.value("email"), "ada@example.com");
  EXPECT_EQ(claims.value("role"), "authenticated");
  // The refreshed access token keeps the minted session's id, so a refresh continues a session
  // rather than opening a new one; logout relies on this.
  EXPECT_EQ(claims.value("session_id"), jwtPayload(minted.accessToken).value("session_id"));
  EXPECT_EQ(claims.value("exp").toInteger() - claims.value("iat").toInteger(), 3600);
  EXPECT_EQ(get("/auth/v1/user", bearer(accessToken)).status, 200);

  const std::string rotated = session.value("refresh_token").toString().toStdString();
  // A refresh token is spent by its use: the old one stops being valid the moment the rotated one
  // is handed out.
  EXPECT_NE(rotated, minted.refreshToken);
  EXPECT_FALSE(standIn.isRefreshTokenValid(minted.refreshToken));
  EXPECT_TRUE(standIn.isRefreshTokenValid(rotated));

  // Reuse and an unknown token fail alike with 400 invalid_grant, but with different descriptions.
  const std::pair<std::string, const char*> rejected[] = {
      {minted.refreshToken, "Invalid Refresh Token: Already Used"},
      {"never-issued", "Invalid Refresh Token: Refresh Token Not Found"},
  };
  for (const auto& [token, description] : rejected) {
    const Reply reply = refresh(token);
    EXPECT_EQ(reply.status, 400) << token;
    EXPECT_EQ(reply.object(),
              (QJsonObject{{"error", "invalid_grant"}, {"error_description", description}}));
  }
  EXPECT_EQ(refresh(rotated).status, 200) << "the rotated token still works once";
}

TEST_F(AuthStandInTest, UserWithoutEmailHasNoEmailAnywhere) {
  // Created with no email, so neither the session's user, the access token's claims nor the user
  // endpoint carry an email key at all.
  const std::string userId = standIn.createUser({});
  const Reply session = refresh(standIn.mintSession(userId).refreshToken);
  ASSERT_EQ(session.status, 200);
  const std::string accessToken = session.object().value("access_token").toString().toStdString();
  EXPECT_FALSE(session.object().value("user").toObject().contains("email"));
  EXPECT_FALSE(jwtPayload(accessToken).contains("email"));
  const Reply user = get("/auth/v1/user", bearer(accessToken));
  EXPECT_EQ(user.status, 200);
  EXPECT_EQ(user.object(), (QJsonObject{{"id", QString::fromStdString(userId)},
                                        {"aud", "authenticated"},
                                        {"role", "authenticated"}}));
}

TEST_F(AuthStandInTest, PkceExchangeNeedsTheMatchingVerifierAndUsesACodeOnce) {
  const std::string userId = standIn.createUser({.email = "grace@example.com"});
  // The user the simulated browser is signed in as when authorize runs, whose id the exchange's
  // session must carry.
  standIn.setBrowserUser(userId);
  const std::string code = authorize();
  ASSERT_FALSE(code.empty());

  // A failed exchange does not spend the code: the right verifier still succeeds on it afterwards,
  // and only after that success is it refused.
  const Reply wrong = exchange(code, kVerifier + "x");
  EXPECT_EQ(wrong.status, 400);
  EXPECT_EQ(wrong.object(),
            (QJsonObject{{"error", "invalid_grant"},
                         {"error_description",
                          "code challenge does not match previously saved code verifier"}}));

  const Reply right = exchange(code, kVerifier);
  ASSERT_EQ(right.status, 200) << right.body;
  EXPECT_EQ(right.object().value("user").toObject().value("id").toString().toStdString(), userId);
  EXPECT_TRUE(
      standIn.isRefreshTokenValid(right.object().value("refresh_token").toString().toStdString()));

  const Reply again = exchange(code, kVerifier);
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(again.object().value("error"), "invalid_grant");
}

TEST_F(AuthStandInTest, AuthorizeRedirectsWithACodeOrAnErrorAndChecksItsQuery) {
  // A redirect_to that already has a query gets the code appended with "&", keeping state=1 in
  // front of it.
  const Reply withQuery =
      get("/auth/v1/authorize?provider=google&code_challenge=c"
          "&code_challenge_method=S256&redirect_to=" +
          QUrl::toPercentEncoding("http://127.0.0.1:9/cb?state=1").toStdString());
  EXPECT_EQ(withQuery.status, 302);
  EXPECT_TRUE(withQuery.header("Location").starts_with("http://127.0.0.1:9/cb?state=1&code="))
      << withQuery.header("Location");

  standIn.denyNextAuthorize();
  const std::string path =
      "/auth/v1/authorize?provider=google&redirect_to=velto://callback&code_challenge=c"
      "&code_challenge_method=s256";
  // The authorize endpoint is reached by a browser, so an empty apikey does not stop it; the
  // denial comes back as a 302 carrying error parameters and no code.
  const Reply denied = get(path, {{"apikey", ""}});  // a browser has no key to send
  EXPECT_EQ(denied.status, 302);
  const QUrlQuery query(QUrl(QString::fromStdString(denied.header("Location"))));
  EXPECT_EQ(query.queryItemValue("error"), "access_denied");
  EXPECT_FALSE(query.queryItemValue("error_description").isEmpty());
  EXPECT_FALSE(query.hasQueryItem("code"));
  EXPECT_TRUE(get(path).header("Location").starts_with("velto://callback?code="))
      << "only the next one is denied";

  // In order: no challenge, the plain method, no method, an unknown provider, no provider, no
  // redirect_to; each is answered with 400 validation_failed.
  const char* invalid[] = {
      "provider=google&redirect_to=velto://callback&code_challenge_method=s256",
      "provider=google&redirect_to=velto://callback&code_challenge=c&code_challenge_method=plain",
      "provider=google&redirect_to=velto://callback&code_challenge=c",
      "provider=elsewhere&redirect_to=velto://callback&code_challenge=c&code_challenge_method=s256",
      "redirect_to=velto://callback&code_challenge=c&code_challenge_method=s256",
      "provider=google&code_challenge=c&code_challenge_method=s256",
  };
  for (const char* query : invalid) {
    const Reply reply = get(std::string("/auth/v1/authorize?") + query);
    EXPECT_EQ(reply.status, 400) << query;
    EXPECT_EQ(reply.object().value("error_code"), "validation_failed") << query;
  }
}

TEST_F(AuthStandInTest, AuthCodesExpire) {
  // A zero lifetime makes a code expire as soon as it is issued, so the exchange that follows must
  // be refused.
  StandIn shortLived{StandIn::Options{.authCodeLifetime = std::chrono::seconds(0)}};
  httplib::Client client("127.0.0.1", shortLived.port());
  const auto authorized =
      client.Get("/auth/v1/authorize?provider=google&redirect_to=velto://callback&code_challenge=" +
                 challengeOf(kVerifier) + "&code_challenge_method=s256");
  ASSERT_TRUE(authorized);
  const std::string location = authorized->get_header_value("Location");
  const std::string code = location.substr(location.find("code=") + 5);
  const auto exchanged =
      client.Post("/auth/v1/token?grant_type=pkce", {{"apikey", shortLived.anonKey()}},
                  bodyOf({{"auth_code", QString::fromStdString(code)},
                          {"code_verifier", QString::fromStdString(kVerifier)}}),
                  "application/json");
  ASSERT_TRUE(exchanged);
  EXPECT_EQ(exchanged->status, 400);
  EXPECT_NE(exchanged->body.find("expired"), std::string::npos) << exchanged->body;
}

TEST_F(AuthStandInTest, UserEndpointChecksSignatureExpiryAndForm) {
  const MintedSession good = standIn.mintSession(StandIn::kTestUserId);
  const MintedSession expired = standIn.mintSession(StandIn::kTestUserId, std::chrono::seconds(-5));
  const std::string otherUser = standIn.createUser({});

  // Another user's claims under the test user's signature.
  QList<QByteArray> parts = QByteArray::fromStdString(good.accessToken).split('.');
  QJsonObject claims = jwtPayload(good.accessToken);
  claims.insert("sub", QString::fromStdString(otherUser));
  // Swaps in another user's sub but keeps the original header and signature, so only the signature
  // check can catch it.
  parts[1] = QJsonDocument(claims)
                 .toJson(QJsonDocument::Compact)
                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  const std::string tampered = parts.join('.').toStdString();

  StandIn stranger;
  const struct {
    const char* name;
    std::string token;
    std::string message;  // part of the msg
  } rejected[] = {
      {"expired", expired.accessToken, "expired"},
      {"tampered", tampered, "signature is invalid"},
      {"other secret", stranger.testToken(), "signature is invalid"},
      {"garbage", "not.a.jwt", "malformed"},
      {"anon key", standIn.anonKey(), "invalid claims"},
  };
  for (const auto& c : rejected) {
    const Reply reply = get("/auth/v1/user", bearer(c.token));
    EXPECT_EQ(reply.status, 401) << c.name;
    const QJsonObject body = reply.object();
    EXPECT_EQ(body.value("code"), 401) << c.name;
    EXPECT_EQ(body.value("error_code"), "bad_jwt") << c.name;
    EXPECT_TRUE(body.value("msg").toString().startsWith("invalid JWT: ")) << c.name;
    EXPECT_TRUE(body.value("msg").toString().contains(QString::fromStdString(c.message)))
        << c.name << ": " << reply.body;
  }
  // With no Authorization header at all the user endpoint also answers 401.
  EXPECT_EQ(get("/auth/v1/user").status, 401);

  const Reply user = get("/auth/v1/user", bearer(good.accessToken));
  EXPECT_EQ(user.status, 200);
  EXPECT_EQ(user.object(), (QJsonObject{{"id", StandIn::kTestUserId},
                                        {"email", "test@velto.invalid"},
                                        {"aud", "authenticated"},
                                        {"role", "authenticated"}}));
}

TEST_F(AuthStandInTest, LogoutRevokesTheRefreshTokensOfItsScope) {
  const std::string userId = standIn.createUser({});
  const MintedSession first = standIn.mintSession(userId);
  const MintedSession second = standIn.mintSession(userId);
  const MintedSession third = standIn.mintSession(userId);
  const MintedSession someoneElse = standIn.mintSession(StandIn::kTestUserId);
  // Rotating first checks that logout revokes the session's current refresh token, not only the
  // one that was minted.
  const Reply rotated = refresh(first.refreshToken);
  ASSERT_EQ(rotated.status, 200);
  const std::string firstToken = rotated.object().value("refresh_token").toString().toStdString();

  EXPECT_EQ(post("/auth/v1/logout?scope=local", "", bearer("not.a.jwt")).status, 401);
  // An unknown scope is refused with 400 and revokes nothing, as the next line checks.
  EXPECT_EQ(post("/auth/v1/logout?scope=everything", "", bearer(first.accessToken)).status, 400);
  EXPECT_TRUE(standIn.isRefreshTokenValid(firstToken));

  EXPECT_EQ(post("/auth/v1/logout?scope=local", "", bearer(first.accessToken)).status, 204);
  EXPECT_FALSE(standIn.isRefreshTokenValid(firstToken)) << "the rotated token of that session";
  EXPECT_EQ(refresh(firstToken).object().value("error_description"),
            "Invalid Refresh Token: Refresh Token Not Found");
  EXPECT_TRUE(standIn.isRefreshTokenValid(second.refreshToken));

  // "others" keeps the caller's session and revokes the user's other sessions, here the third one.
  EXPECT_EQ(post("/auth/v1/logout?scope=others", "", bearer(second.accessToken)).status, 204);
  EXPECT_TRUE(standIn.isRefreshTokenValid(second.refreshToken));
  EXPECT_FALSE(standIn.isRefreshTokenValid(third.refreshToken));

  // Without a scope every session of that user goes, while another user's session stays valid.
  EXPECT_EQ(post("/auth/v1/logout", "", bearer(second.accessToken)).status, 204);
  EXPECT_FALSE(standIn.isRefreshTokenValid(second.refreshToken)) << "no scope: every session";
  EXPECT_TRUE(standIn.isRefreshTokenValid(someoneElse.refreshToken));
}

TEST_F(AuthStandInTest, UserDetailsAnswersOneObjectOr406) {
  const std::string named = standIn.createUser({.displayName = "Ada"});
  const std::string unnamed = standIn.createUser({});
  const std::string rowless = standIn.createUser({.hasDetails = false});
  const std::string accessToken = standIn.mintSession(named).accessToken;

  const struct {
    std::string userId;
    std::string token;
    int status;
    const char* body;
  } cases[] = {
      {named, accessToken, 200, R"({"display_name":"Ada"})"},
      {named, standIn.anonKey(), 200, R"({"display_name":"Ada"})"},
      {unnamed, accessToken, 200, R"({"display_name":null})"},
      {rowless, accessToken, 406,
       R"({"code":"PGRST116","details":"The result contains 0 rows","hint":null,)"
       R"("message":"JSON object requested, multiple (or no) rows returned"})"},
  };
  for (const auto& c : cases) {
    httplib::Headers headers = bearer(c.token);
    headers.emplace("Accept", kSingleObject);
    const Reply reply = get(detailsPath(c.userId), headers);
    EXPECT_EQ(reply.status, c.status) << c.body;
    EXPECT_EQ(reply.object(), QJsonDocument::fromJson(c.body).object()) << reply.body;
  }

  // Without the single-object Accept type a user without a row gets an empty array with 200
  // instead of 406.
  const Reply rows = get(detailsPath(rowless), bearer(accessToken));
  EXPECT_EQ(rows.status, 200) << "without single-object mode, rows";
  EXPECT_EQ(rows.body, "[]");

  // An expired access token is refused with 401 and PostgREST's PGRST301 code rather than an auth
  // error body.
  const Reply expired = get(
      detailsPath(named), bearer(standIn.mintSession(named, std::chrono::seconds(-1)).accessToken));
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(expired.object().value("code"), "PGRST301");
}

TEST_F(AuthStandInTest, UserDetailsRefusesOtherQueries) {
  const std::string id = StandIn::kTestUserId;
  // In order: no user filter, no select, neq instead of eq, two user filters, an order clause, a
  // column other than display_name, and an id that is no UUID.
  const std::string queries[] = {
      "select=display_name",
      "user_id=eq." + id,
      "select=display_name&user_id=neq." + id,
      "select=display_name&user_id=eq." + id + "&user_id=eq." + standIn.createUser({}),
      "select=display_name&user_id=eq." + id + "&order=display_name",
      "select=email&user_id=eq." + id,
      "select=display_name&user_id=eq.not-a-uuid",
  };
  for (const std::string& query : queries) {
    const Reply reply = get("/rest/v1/user_details?" + query, {{"Accept", kSingleObject}});
    EXPECT_EQ(reply.status, 400) << query;
    EXPECT_TRUE(reply.object().contains("code")) << query;
  }
}

TEST_F(AuthStandInTest, BackendTakesItsUserFromTheAccessToken) {
  const std::string userId = standIn.createUser({});
  // The usage answer is per user, so reading remaining 7 shows the backend took the user from the
  // token's subject.
  standIn.setUsage(userId, {.remaining = 7, .quota = 10, .currentUsage = 3});
  const std::pair<std::string, int> cases[] = {
      {standIn.mintSession(userId).accessToken, 200},
      {standIn.mintSession(userId, std::chrono::seconds(-1)).accessToken, 401},
      {standIn.anonKey(), 401},
      {"velto-test-token", 401},
  };
  for (const auto& [token, status] : cases) {
    const Reply reply = get("/api/v1/usage/limit", bearer(token));
    EXPECT_EQ(reply.status, status) << token;
    if (status == 200) {
      EXPECT_EQ(reply.object().value("data").toObject().value("remaining"), 7)
          << "the state of the token's user";
    }
  }
  EXPECT_EQ(get("/api/v1/usage/limit", bearer(standIn.testToken())).status, 200);
}

TEST_F(AuthStandInTest, AuthEndpointsAreRecordedAndScriptable) {
  // Scripted answers are queued per method and path and used in order: first a 500, then a 200
  // whose connection is dropped before it arrives.
  standIn.scriptNext("POST", "/auth/v1/token", {.status = 500, .body = "{}"});
  standIn.scriptNext("POST", "/auth/v1/token",
                     {.status = 200, .body = "{}", .dropConnection = true});
  const MintedSession session = standIn.mintSession(StandIn::kTestUserId);

  EXPECT_EQ(refresh(session.refreshToken).status, 500);
  EXPECT_EQ(refresh(session.refreshToken).status, 0) << "the connection drops";
  // The scripted answers never reached the refresh logic, so the token is still unspent and the
  // third, real refresh succeeds.
  EXPECT_TRUE(standIn.isRefreshTokenValid(session.refreshToken)) << "scripted answers use nothing";
  EXPECT_EQ(refresh(session.refreshToken).status, 200);

  const auto requests = standIn.requests();
  // All three requests are recorded, scripted ones included, each with its full target, headers
  // and body.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].target, "/auth/v1/token?grant_type=refresh_token");
  EXPECT_EQ(requests[0].header("apikey"), standIn.anonKey());
  EXPECT_NE(requests[0].body.find(session.refreshToken), std::string::npos);
}

}  // namespace
}  // namespace velto
