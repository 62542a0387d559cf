#include "AuthStandIn.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>
#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "HostedPages.h"

namespace velto::standin {
namespace {

// Lifetime of every access token issued by the token endpoint and the sign-in pages, and also the
// expires_in they report. A token issued at second 1000 carries exp 4600.
constexpr std::chrono::seconds kAccessTokenLifetime{3600};

// Compact output, so a response body has no whitespace or newlines between fields.
std::string json(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Sets the status and the JSON body together. Callers return right after it, so each handler
// writes one reply.
void reply(httplib::Response& res, int status, const QJsonObject& body) {
  res.status = status;
  res.set_content(json(body), "application/json");
}

// The auth service's error shape.
void authError(httplib::Response& res, int status, const std::string& errorCode,
               const std::string& message) {
  // The body repeats the HTTP status as code, so a 401 also carries "code": 401.
  reply(res, status,
        {{"code", status},
         {"error_code", QString::fromStdString(errorCode)},
         {"msg", QString::fromStdString(message)}});
}

// The token endpoint's (OAuth) error shape.
void grantError(httplib::Response& res, const std::string& error, const std::string& description) {
  // The status is always 400, whatever the error string. OAuth clients tell the cases apart by the
  // error field.
  reply(res, 400,
        {{"error", QString::fromStdString(error)},
         {"error_description", QString::fromStdString(description)}});
}

// The REST table's error shape.
void restError(httplib::Response& res, int status, const std::string& code,
               const std::string& message, const QJsonValue& details = QJsonValue::Null) {
  // details is JSON null unless a caller passes one, as the 406 case in userDetails does.
  res.status = status;
  res.set_content(json({{"code", QString::fromStdString(code)},
                        {"details", details},
                        {"hint", QJsonValue::Null},
                        {"message", QString::fromStdString(message)}}),
                  "application/json; charset=utf-8");
}

// Returns what follows "Bearer " unchanged. The scheme match is case-sensitive, and a header that
// is exactly "Bearer " gives no token rather than an empty one. For example, "Bearer abc" gives
// "abc".
std::optional<std::string> bearerOf(const httplib::Request& req) {
  const std::string value = req.get_header_value("Authorization");
  constexpr std::string_view kScheme = "Bearer ";
  if (!value.starts_with(kScheme) || value.size() == kScheme.size()) return std::nullopt;
  return value.substr(kScheme.size());
}

// Eight 32-bit words from the system generator, returned as 32 raw bytes. They seed the signing
// key, every refresh token and every authorization code.
QByteArray randomBytes() {
  std::array<quint32, 8> words;
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  return QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words));
}

// Each call draws fresh bytes, so two tokens are distinct with overwhelming probability. authorize
// puts the result straight into a query string.
std::string randomToken() {
  return base64Url(randomBytes()).toStdString();
}

// A random UUID without braces; QUuid writes its hex digits in lower case. It is used for both
// user ids and session ids.
std::string newId() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// Hex digits of either case pass here; userDetails lowercases the id before the lookup.
bool isUuid(const std::string& text) {
  static const QRegularExpression pattern(QStringLiteral(
      "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
  return pattern.match(QString::fromStdString(text)).hasMatch();
}

// A missing or non-string field gives an empty string, which token treats as the field being
// absent.
std::string stringField(const QJsonObject& body, const char* name) {
  return body.value(QLatin1String(name)).toString().toStdString();
}

}  // namespace

// mutex is held by reference and guards every map below. Each instance signs with its own random
// key, so tokens from another instance fail verification here.
AuthStandIn::AuthStandIn(std::mutex& mutex, std::string anonKey, std::chrono::seconds codeLifetime)
    : mutex_(mutex),
      signer_(randomBytes()),
      anonKey_(std::move(anonKey)),
      codeLifetime_(codeLifetime),
      browserUser_(StandIn::kTestUserId) {
  // With no anon key given, one is signed with this instance's key. This happens before the lock
  // because it touches no shared map.
  if (anonKey_.empty()) anonKey_ = signer_.sign({{"role", "anon"}, {"iss", "velto-standin"}});
  // addUser requires mutex_ to be held.
  std::lock_guard lock(mutex_);
  addUser(StandIn::kTestUserId, {.email = StandIn::kTestUserEmail,
                                 .password = StandIn::kTestUserPassword,
                                 .displayName = "Test User"});
}

void AuthStandIn::installRoutes(const Route& on) {
  // Wraps a handler so that a request whose apikey header differs from anonKey_ gets a 401 before
  // the handler runs.
  const auto withApiKey = [this](httplib::Server::Handler handler) {
    return
        [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
          if (req.get_header_value("apikey") != anonKey_) {
            reply(res, 401, {{"message", "Invalid API key"}});
            return;
          }
          handler(req, res);
        };
  };
  // Turns a member-function pointer into a handler bound to this object.
  const auto member =
      [this](void (AuthStandIn::*handler)(const httplib::Request&, httplib::Response&)) {
        return [this, handler](const httplib::Request& req, httplib::Response& res) {
          (this->*handler)(req, res);
        };
      };

  on("POST", "/auth/v1/token", withApiKey(member(&AuthStandIn::token)));
  on("GET", "/auth/v1/user", withApiKey(member(&AuthStandIn::user)));
  on("POST", "/auth/v1/logout", withApiKey(member(&AuthStandIn::logout)));
  // A browser opens this one: it has no way to send the apikey header.
  on("GET", "/auth/v1/authorize", member(&AuthStandIn::authorize));
  on("GET", "/rest/v1/user_details", withApiKey(member(&AuthStandIn::userDetails)));
  // The hosted web pages, for a browser.
  on("GET", "/login", member(&AuthStandIn::signInPage));
  on("GET", "/signup", member(&AuthStandIn::signUpPage));
  on("POST", "/login", member(&AuthStandIn::signInSubmit));
  on("POST", "/signup", member(&AuthStandIn::signUpSubmit));
  // Registered after the specific routes: any other method or path under /auth/v1 or /rest/v1 gets
  // a 404. The apikey check still comes first, so a wrong key gets a 401 instead.
  for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
    on(method, "/(auth|rest)/v1/.*",
       withApiKey([](const httplib::Request&, httplib::Response& res) {
         reply(res, 404, {{"message", "Not found"}});
       }));
  }
}

// The caller must hold mutex_. A user counts as existing exactly when emails_ has its id, even if
// the address itself is empty. Display name and password entries are written only when given;
// reusing an id leaves older entries of the kinds not given in place.
void AuthStandIn::addUser(const std::string& id, const NewUser& user) {
  emails_[id] = user.email;
  if (user.hasDetails) displayNames_[id] = user.displayName;
  if (user.password) passwords_[id] = *user.password;
}

// The id is made before locking because newId touches no shared state.
std::string AuthStandIn::createUser(const NewUser& user) {
  const std::string id = newId();
  std::lock_guard lock(mutex_);
  addUser(id, user);
  return id;
}

// Throws invalid_argument for an unknown user. Each call starts a new session id.
MintedSession AuthStandIn::mintSession(const std::string& userId, std::chrono::seconds lifetime) {
  std::lock_guard lock(mutex_);
  if (!emails_.contains(userId)) throw std::invalid_argument("no such user: " + userId);
  return issue(userId, newId(), lifetime);
}

// Only later authorize calls issue codes for the new user; codes already stored keep the user they
// were made for.
void AuthStandIn::setBrowserUser(const std::string& userId) {
  std::lock_guard lock(mutex_);
  if (!emails_.contains(userId)) throw std::invalid_argument("no such user: " + userId);
  browserUser_ = userId;
}

// A counter: each call makes one more later authorize redirect carry access_denied instead of a
// code. Two calls deny the next two.
void AuthStandIn::denyNextAuthorize() {
  std::lock_guard lock(mutex_);
  ++denials_;
}

// A token is valid only while it is stored and not yet exchanged. logout erases tokens outright.
bool AuthStandIn::isRefreshTokenValid(const std::string& refreshToken) const {
  std::lock_guard lock(mutex_);
  const auto found = refreshTokens_.find(refreshToken);
  return found != refreshTokens_.end() && !found->second.used;
}

// Like authenticate, but writes no response: a missing or invalid token just gives nullopt.
// verifyAccessToken locks mutex_, and a std::mutex cannot be locked twice by one thread, so
// callers must not hold it.
std::optional<std::string> AuthStandIn::userOf(const httplib::Request& req) const {
  const auto bearer = bearerOf(req);
  if (!bearer) return std::nullopt;
  const auto claims = verifyAccessToken(*bearer);
  if (!claims) return std::nullopt;
  return claims->userId;
}

MintedSession AuthStandIn::issue(const std::string& userId, const std::string& sessionId,
                                 std::chrono::seconds lifetime) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const qint64 expiresAt = now + lifetime.count();
  QJsonObject claims{{"sub", QString::fromStdString(userId)},
                     {"exp", expiresAt},
                     {"iat", now},
                     {"role", "authenticated"},
                     {"session_id", QString::fromStdString(sessionId)}};
  // The email claim is added only when the user has an address.
  if (const auto& email = emails_.at(userId))
    claims.insert("email", QString::fromStdString(*email));
  const std::string refreshToken = randomToken();
  // The refresh token is tied to the given session id. That lets refresh keep a session, and lets
  // logout scopes pick sessions out.
  refreshTokens_[refreshToken] = {userId, sessionId};
  return {signer_.sign(claims), refreshToken, expiresAt};
}

// expires_in is the relative lifetime and expires_at the absolute second from issue, for example
// 3600 and 4600.
std::string AuthStandIn::sessionJson(const std::string& userId, const std::string& sessionId,
                                     std::chrono::seconds lifetime) {
  const MintedSession session = issue(userId, sessionId, lifetime);
  return json({{"access_token", QString::fromStdString(session.accessToken)},
               {"token_type", "bearer"},
               {"expires_in", static_cast<qint64>(lifetime.count())},
               {"expires_at", static_cast<qint64>(session.expiresAt)},
               {"refresh_token", QString::fromStdString(session.refreshToken)},
               {"user", userJson(userId)}});
}

// The caller must hold mutex_; emails_.at throws for an unknown id.
QJsonObject AuthStandIn::userJson(const std::string& userId) const {
  QJsonObject user{
      {"id", QString::fromStdString(userId)}, {"aud", "authenticated"}, {"role", "authenticated"}};
  if (const auto& email = emails_.at(userId)) user.insert("email", QString::fromStdString(*email));
  return user;
}

// Checks run in order: the signature, then sub and exp present with the right types, then expiry,
// then that the user exists. The first failure's message is returned. A missing session_id becomes
// an empty string. The lock is taken only for the user lookup, so callers must not hold mutex_.
std::expected<AuthStandIn::Claims, std::string> AuthStandIn::verifyAccessToken(
    const std::string& token) const {
  const auto payload = signer_.verify(token);
  if (!payload) return std::unexpected("unable to parse or verify signature, " + payload.error());
  const QJsonValue sub = payload->value("sub");
  const QJsonValue exp = payload->value("exp");
  if (!sub.isString() || !exp.isDouble())
    return std::unexpected(std::string("token has invalid claims: sub and exp are required"));
  // A token whose exp equals the current second already counts as expired.
  if (exp.toInteger() <= QDateTime::currentSecsSinceEpoch())
    return std::unexpected(std::string("token has invalid claims: token is expired"));
  Claims claims{sub.toString().toStdString(), stringField(*payload, "session_id")};
  std::lock_guard lock(mutex_);
  if (!emails_.contains(claims.userId))
    return std::unexpected(std::string("user from sub claim in JWT does not exist"));
  return claims;
}

// On failure this writes the 401 body itself, so the caller only needs to return.
std::optional<AuthStandIn::Claims> AuthStandIn::authenticate(const httplib::Request& req,
                                                             httplib::Response& res) const {
  const auto bearer = bearerOf(req);
  if (!bearer) {
    authError(res, 401, "no_authorization", "This endpoint requires a Bearer token");
    return std::nullopt;
  }
  auto claims = verifyAccessToken(*bearer);
  if (!claims) {
    authError(res, 401, "bad_jwt", "invalid JWT: " + claims.error());
    return std::nullopt;
  }
  return std::move(*claims);
}

// grant_type comes from the query string, the other fields from a JSON body. A body that is not a
// JSON object reads as empty, so the request fails with invalid_request.
void AuthStandIn::token(const httplib::Request& req, httplib::Response& res) {
  const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
  const std::string grantType = req.get_param_value("grant_type");
  if (grantType == "refresh_token") {
    const std::string refreshToken = stringField(body, "refresh_token");
    if (refreshToken.empty()) {
      grantError(res, "invalid_request", "refresh_token is required");
      return;
    }
    // The lock stays held through sessionJson, because issue writes refreshTokens_.
    std::lock_guard lock(mutex_);
    const auto found = refreshTokens_.find(refreshToken);
    if (found == refreshTokens_.end()) {
      grantError(res, "invalid_grant", "Invalid Refresh Token: Refresh Token Not Found");
      return;
    }
    if (found->second.used) {
      grantError(res, "invalid_grant", "Invalid Refresh Token: Already Used");
      return;
    }
    // The token is marked used rather than erased, so a replay reports Already Used. The session
    // continues under the new token sessionJson stores.
    found->second.used = true;
    // Copied before sessionJson adds an entry to refreshTokens_, so nothing afterwards reads
    // through the iterator.
    const RefreshToken used = found->second;
    res.set_content(sessionJson(used.userId, used.sessionId, kAccessTokenLifetime),
                    "application/json");
  } else if (grantType == "pkce") {
    const std::string code = stringField(body, "auth_code");
    const std::string verifier = stringField(body, "code_verifier");
    if (code.empty() || verifier.empty()) {
      grantError(res, "invalid_request", "auth_code and code_verifier are required");
      return;
    }
    std::lock_guard lock(mutex_);
    const auto found = codes_.find(code);
    if (found == codes_.end()) {
      grantError(res, "invalid_grant", "invalid flow state, no valid flow state found");
      return;
    }
    // Expired codes are removed only when someone presents them; unused ones stay in codes_.
    if (std::chrono::steady_clock::now() >= found->second.expires) {
      codes_.erase(found);
      grantError(res, "invalid_grant", "invalid flow state, flow state has expired");
      return;
    }
    // A wrong verifier leaves the code alone: only its owner can use it anyway.
    const QByteArray challenge = base64Url(
        QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256));
    // The stored challenge must equal, as a string, the base64url of the verifier's SHA-256
    // digest.
    if (challenge.toStdString() != found->second.challenge) {
      grantError(res, "invalid_grant",
                 "code challenge does not match previously saved code verifier");
      return;
    }
    // Copied before erase, which invalidates the iterator.
    const std::string userId = found->second.userId;
    // Erasing the code before the session is issued means it can be exchanged only once.
    codes_.erase(found);
    // Unlike a refresh, a code exchange starts a new session id.
    res.set_content(sessionJson(userId, newId(), kAccessTokenLifetime), "application/json");
  } else {
    // This also covers a missing grant_type, which is reported with an empty name.
    grantError(res, "unsupported_grant_type", "Unsupported grant type: " + grantType);
  }
}

// The lock is taken only after authenticate, which locks on its own.
void AuthStandIn::user(const httplib::Request& req, httplib::Response& res) {
  const auto claims = authenticate(req, res);
  if (!claims) return;
  std::lock_guard lock(mutex_);
  reply(res, 200, userJson(claims->userId));
}

void AuthStandIn::logout(const httplib::Request& req, httplib::Response& res) {
  const auto claims = authenticate(req, res);
  if (!claims) return;
  // As the hosted service: without a scope, every session of the user ends.
  const std::string scope = req.has_param("scope") ? req.get_param_value("scope") : "global";
  // Any other scope is rejected before any token is removed.
  if (scope != "local" && scope != "global" && scope != "others") {
    authError(res, 400, "validation_failed", "Unsupported logout scope: " + scope);
    return;
  }
  std::lock_guard lock(mutex_);
  // global removes all of the user's refresh tokens. local removes only the caller's session, and
  // others removes every session but the caller's. With sessions A and B and the caller in A,
  // local drops A's tokens and others drops B's. Access tokens stay valid until their exp.
  std::erase_if(refreshTokens_, [&](const auto& entry) {
    const RefreshToken& token = entry.second;
    if (token.userId != claims->userId) return false;
    return scope == "global" || (scope == "local") == (token.sessionId == claims->sessionId);
  });
  // 204 with no body.
  res.status = 204;
}

// The checks run in order: provider, then redirect_to, then challenge. The first failure gets a
// 400 JSON error, not a redirect.
void AuthStandIn::authorize(const httplib::Request& req, httplib::Response& res) {
  const std::string redirectTo = req.get_param_value("redirect_to");
  const std::string challenge = req.get_param_value("code_challenge");
  const QString method = QString::fromStdString(req.get_param_value("code_challenge_method"));
  if (req.get_param_value("provider") != "google") {
    authError(res, 400, "validation_failed", "Unsupported provider: provider is not enabled");
    return;
  }
  if (redirectTo.empty()) {
    authError(res, 400, "validation_failed", "redirect_to is required");
    return;
  }
  // The method is compared case-insensitively, so both S256 and s256 pass.
  if (challenge.empty() || method.compare(QLatin1String("s256"), Qt::CaseInsensitive) != 0) {
    authError(res, 400, "validation_failed",
              "code_challenge and code_challenge_method s256 are required");
    return;
  }
  std::string location = redirectTo + (redirectTo.find('?') == std::string::npos ? '?' : '&');
  std::lock_guard lock(mutex_);
  // Uses up one pending denial; no code is stored for this request.
  if (denials_ > 0) {
    --denials_;
    location +=
        "error=access_denied&error_description=" +
        QUrl::toPercentEncoding(QStringLiteral("The user denied the sign-in")).toStdString();
  } else {
    const std::string code = randomToken();
    // The code records the current browser user, the challenge as sent, and an expiry on the
    // steady clock, so wall-clock changes don't affect it.
    codes_[code] = {browserUser_, challenge, std::chrono::steady_clock::now() + codeLifetime_};
    location += "code=" + code;  // base64url: nothing to encode
  }
  res.set_redirect(location, 302);
}

// The caller must hold mutex_. The input is trimmed and each stored address is compared
// case-insensitively in map order; the first match wins. Users without an address never match.
std::optional<std::string> AuthStandIn::userWithEmail(const std::string& email) const {
  const QString wanted = QString::fromStdString(email).trimmed();
  for (const auto& [id, address] : emails_) {
    if (address && QString::fromStdString(*address).compare(wanted, Qt::CaseInsensitive) == 0)
      return id;
  }
  return std::nullopt;
}

// The caller must hold mutex_ because issue writes shared maps. Each link starts a new session and
// puts the percent-encoded tokens in the URL fragment, e.g.
// callback#access_token=…&expires_at=4600&expires_in=3600&refresh_token=…&token_type=bearer.
std::string AuthStandIn::callbackLink(const std::string& userId, const std::string& callback) {
  const MintedSession session = issue(userId, newId(), kAccessTokenLifetime);
  const auto encoded = [](const std::string& value) {
    return QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
  };
  return callback + "#access_token=" + encoded(session.accessToken) +
         "&expires_at=" + std::to_string(session.expiresAt) +
         "&expires_in=" + std::to_string(kAccessTokenLifetime.count()) +
         "&refresh_token=" + encoded(session.refreshToken) + "&token_type=bearer";
}

namespace {

void htmlPage(httplib::Response& res, int status, const std::string& html) {
  res.status = status;
  res.set_content(html, "text/html; charset=utf-8");
}

// A signed-in browser goes on to the callback link, which opens Velto. Not as a redirect: a
// browser that has no program for the link shows the address it could not open.
void handOver(httplib::Response& res, const std::string& link) {
  // no-store keeps a page that carries tokens out of caches.
  res.status = 200;
  res.set_header("Cache-Control", "no-store");
  res.set_content(pages::callbackPage(link), "text/html; charset=utf-8");
}

// The callback the pages end in: Velto's, rizoder://auth, or exactly that with the instance of
// the Velto that opened the page (rizoder://auth?instance=NAME, NAME of letters, digits, '-' and
// '_'); nothing for any other redirect_to. Without one, the installed Velto's.
constexpr std::string_view kCallback = "rizoder://auth";

// No redirect_to gives the default callback. Otherwise the value must be kCallback itself, or
// kCallback plus "?instance=" plus at least one allowed character. "…?instance=dev_2" passes;
// "…?instance=" and "…?instance=a b" are refused.
std::optional<std::string> allowedCallback(const std::optional<std::string>& redirectTo) {
  if (!redirectTo) return std::string(kCallback);
  const std::string& address = *redirectTo;
  if (address == kCallback) return address;
  const std::string named = std::string(kCallback) + "?instance=";
  if (!address.starts_with(named) || address.size() == named.size()) return std::nullopt;
  for (const char c : std::string_view(address).substr(named.size())) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    if (!plain) return std::nullopt;
  }
  return address;
}

// An empty redirect_to is still present, so it is refused, while an absent one means the default
// callback.
std::optional<std::string> redirectOf(const httplib::Request& req) {
  if (!req.has_param("redirect_to")) return std::nullopt;
  return req.get_param_value("redirect_to");
}

// Same absent-versus-empty rule, for fields read from a form body.
std::optional<std::string> redirectOf(const std::map<std::string, std::string>& fields) {
  const auto found = fields.find("redirect_to");
  if (found == fields.end()) return std::nullopt;
  return found->second;
}

}  // namespace

void AuthStandIn::signInPage(const httplib::Request& req, httplib::Response& res) {
  const auto redirectTo = redirectOf(req);
  // A refusal happens only when redirect_to is present, so the dereference below has a value.
  if (!allowedCallback(redirectTo)) {
    htmlPage(res, 400, pages::redirectRefusedPage(*redirectTo));
    return;
  }
  // The form carries redirectTo along, so the POST sees the same value the page was opened with.
  htmlPage(res, 200, pages::signInForm({}, {}, redirectTo));
}

void AuthStandIn::signUpPage(const httplib::Request& req, httplib::Response& res) {
  const auto redirectTo = redirectOf(req);
  if (!allowedCallback(redirectTo)) {
    htmlPage(res, 400, pages::redirectRefusedPage(*redirectTo));
    return;
  }
  htmlPage(res, 200, pages::signUpForm({}, {}, redirectTo));
}

void AuthStandIn::signInSubmit(const httplib::Request& req, httplib::Response& res) {
  const auto fields = pages::formFields(req.body);
  const std::string email = fields.contains("email") ? fields.at("email") : std::string();
  const std::string password = fields.contains("password") ? fields.at("password") : std::string();
  // On submit, redirect_to comes from the form body, not the query string.
  const auto redirectTo = redirectOf(fields);
  const auto callback = allowedCallback(redirectTo);
  if (!callback) {
    htmlPage(res, 400, pages::redirectRefusedPage(*redirectTo));
    return;
  }
  std::string link;
  {
    std::lock_guard lock(mutex_);
    const auto user = userWithEmail(email);
    const auto known = user ? passwords_.find(*user) : passwords_.end();
    // The user must exist, have a password, and the password must match exactly and not be empty.
    // Users added without a password can never sign in here.
    if (user && known != passwords_.end() && known->second == password && !password.empty()) {
      link = callbackLink(*user, *callback);
    }
  }
  // callbackLink always returns at least the non-empty callback, so an empty link means the
  // sign-in failed.
  if (link.empty()) {
    // As the hosted service: one answer whether the address or the password was wrong.
    htmlPage(res, 400, pages::signInForm(email, "Invalid login credentials", redirectTo));
    return;
  }
  handOver(res, link);
}

// Validation order: the redirect, then the email's shape, then the password length, then a
// duplicate address.
void AuthStandIn::signUpSubmit(const httplib::Request& req, httplib::Response& res) {
  const auto fields = pages::formFields(req.body);
  const std::string email = fields.contains("email") ? fields.at("email") : std::string();
  const std::string password = fields.contains("password") ? fields.at("password") : std::string();
  const auto redirectTo = redirectOf(fields);
  const auto callback = allowedCallback(redirectTo);
  if (!callback) {
    htmlPage(res, 400, pages::redirectRefusedPage(*redirectTo));
    return;
  }
  const QString address = QString::fromStdString(email).trimmed();
  const qsizetype at = address.indexOf(u'@');
  // Only a basic shape is checked: an '@' that is neither first nor last, and no space. "a@b"
  // passes; "@b", "a@" and "a b@c" fail.
  if (at <= 0 || at == address.size() - 1 || address.contains(u' ')) {
    htmlPage(
        res, 400,
        pages::signUpForm(email, "Unable to validate email address: invalid format", redirectTo));
    return;
  }
  // Length is counted in QString (UTF-16) units; "abcde", at 5, gets a 422.
  if (QString::fromStdString(password).size() < 6) {
    htmlPage(res, 422,
             pages::signUpForm(email, "Password should be at least 6 characters.", redirectTo));
    return;
  }
  std::string link;
  {
    std::lock_guard lock(mutex_);
    // The duplicate check and the insertion share one lock, so two concurrent sign-ups cannot both
    // register the same address.
    if (userWithEmail(email)) {
      htmlPage(res, 422, pages::signUpForm(email, "User already registered", redirectTo));
      return;
    }
    const std::string id = newId();
    // The trimmed address is stored, and the display name is the part before '@': "ann@x" gives
    // "ann".
    addUser(id, {.email = address.toStdString(),
                 .password = password,
                 .displayName = address.left(at).toStdString()});
    link = callbackLink(id, *callback);
  }
  handOver(res, link);
}

// Just the query the app makes: select=<columns>&user_id=eq.<id>, as one object or as rows.
void AuthStandIn::userDetails(const httplib::Request& req, httplib::Response& res) {
  // No bearer, or the anon key as bearer, is let through. Any other bearer must verify, but the
  // row returned is not limited to the token's user.
  const auto bearer = bearerOf(req);
  if (bearer && *bearer != anonKey_) {
    const auto claims = verifyAccessToken(*bearer);
    if (!claims) {
      restError(res, 401, "PGRST301", "invalid JWT: " + claims.error());
      return;
    }
  }
  std::optional<std::string> select;
  std::optional<std::string> userId;
  // select and user_id are each accepted once, and user_id must start with "eq." ("eq.<id>" gives
  // <id>). A repeat or any other parameter gets a 400.
  for (const auto& [key, value] : req.params) {
    if (key == "select" && !select) {
      select = value;
    } else if (key == "user_id" && !userId && value.starts_with("eq.")) {
      userId = value.substr(3);
    } else {
      restError(res, 400, "PGRST100", "unsupported query parameter: " + key + "=" + value);
      return;
    }
  }
  if (!select || !userId) {
    restError(res, 400, "PGRST100", "the query needs select and user_id=eq.<id>");
    return;
  }
  // Only user_id and display_name are known columns. "user_id,display_name" passes; "*" is
  // refused, and so is an empty select, which splits into one empty column.
  const QStringList columns = QString::fromStdString(*select).split(QLatin1Char(','));
  for (const QString& column : columns) {
    if (column != QLatin1String("user_id") && column != QLatin1String("display_name")) {
      restError(res, 400, "42703",
                "column user_details." + column.toStdString() + " does not exist");
      return;
    }
  }
  // Column errors are reported before a malformed id.
  if (!isUuid(*userId)) {
    restError(res, 400, "22P02", "invalid input syntax for type uuid: \"" + *userId + "\"");
    return;
  }

  std::optional<QJsonObject> row;
  {
    std::lock_guard lock(mutex_);
    // Lowercased to match ids from newId. Only users with a display-name entry have a row; an
    // entry holding no name gives null for display_name.
    const auto found = displayNames_.find(QString::fromStdString(*userId).toLower().toStdString());
    if (found != displayNames_.end()) {
      row.emplace();
      // Columns are inserted in the order asked for; a repeated column sets the same key again.
      for (const QString& column : columns) {
        if (column == QLatin1String("user_id"))
          row->insert(column, QString::fromStdString(found->first));
        else if (found->second)
          row->insert(column, QString::fromStdString(*found->second));
        else
          row->insert(column, QJsonValue::Null);
      }
    }
  }
  // Without the object Accept type, the answer is a 200 array of zero or one rows. With it, the
  // answer is a single object, or a 406 when there is no row.
  if (req.get_header_value("Accept").find("application/vnd.pgrst.object+json") ==
      std::string::npos) {
    QJsonArray rows;
    if (row) rows.append(*row);
    res.set_content(QJsonDocument(rows).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json; charset=utf-8");
    return;
  }
  if (!row) {
    restError(res, 406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
              "The result contains 0 rows");
    return;
  }
  res.set_content(json(*row), "application/vnd.pgrst.object+json; charset=utf-8");
}

}  // namespace velto::standin
