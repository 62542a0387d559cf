/*
 * Talks to the hosted auth service over HTTPS and keeps one signed-in session, mirrored in memory
 * and in the SecretStore. request() sends every call, tokenGrant() turns token replies into
 * sessions, and the public methods are built on these two. Every change of the session goes
 * through replaceSession(), which bumps generation_, writes the store and then tells the
 * listeners. Loads and renewals that finish after a newer replacement see the changed generation
 * and leave session_ alone. OAuth sign-in parks a SignInFlow in pendingSignIn_ until
 * handleCallback() or a newer sign-in ends it, or the time-out runs out.
 */
#include "service/HostedAuthClient.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

#include "core/Json.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "platform/SecretStore.h"
#include "platform/UrlOpener.h"
#include "service/HttpExchange.h"
#include "service/LogLines.h"
#include "service/TransportError.h"

namespace velto {

using namespace Qt::StringLiterals;

// One sign-in waiting for its callback.
class SignInFlow : public QObject {
  Q_OBJECT

 public:
  // The redirect is kept so that handleCallback() can match an incoming link's scheme and host
  // against it.
  explicit SignInFlow(QUrl redirect) : redirect(std::move(redirect)) {}

  // The fields are set before ended() is emitted, so the coroutine resumed by the signal reads the
  // final callback and cancelled flag.
  void end(QUrl receivedCallback, bool wasCancelled) {
    callback = std::move(receivedCallback);
    cancelled = wasCancelled;
    emit ended();
  }

  QUrl redirect;
  QUrl callback;
  bool cancelled = false;

 signals:
  void ended();
};

namespace {

// Transfer time-out for each service request: 60 seconds without data aborts it.
constexpr int kTimeoutMs = 60'000;

// Unpadded base64url, as PKCE wants: 32 bytes give 43 characters instead of 44 with one '='.
QByteArray base64Url(const QByteArray& bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString encoded(const QString& value) {
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

AuthClientError authError(AuthClientError::Kind kind, QString message, int status = 0) {
  return {.kind = kind, .message = std::move(message), .statusCode = status};
}

// The service's own words for a refusal, wherever its body keeps them.
Error replyError(int status, const QByteArray& body) {
  // A body that is not a JSON object gives an empty object, so every field lookup misses and the
  // generic message below is used.
  const QJsonObject object = QJsonDocument::fromJson(body).object();
  QString message;
  // The first non-empty field wins, in this order; a body with both "msg" and "error" reports
  // "msg".
  for (const char* field : {"error_description", "msg", "message", "error"}) {
    message = object.value(QLatin1String(field)).toString();
    if (!message.isEmpty()) break;
  }
  if (message.isEmpty()) {
    message = u"Authentication request failed (status code: %1)"_s.arg(status);
  }
  // Examples: 422 is rejected, 503 is serverError, and a 401 whose message mentions "API key" in
  // any case is keyRefused.
  const bool refused = status >= 400 && status < 500;
  // The service judges the key before anything else the request carries: such a refusal says
  // nothing of the tokens, only that Velto is set up with a key the project does not know.
  if (status == 401 && message.contains(u"API key"_s, Qt::CaseInsensitive)) {
    return authError(AuthClientError::Kind::keyRefused, message, status);
  }
  return authError(refused ? AuthClientError::Kind::rejected : AuthClientError::Kind::serverError,
                   message, status);
}

// An access token's payload (the signature is the service's to check).
std::optional<QJsonObject> tokenPayload(const QString& accessToken) {
  // Only the three-part dotted form is accepted; the middle part is base64url-decoded and must
  // parse as a JSON object.
  const QStringList parts = accessToken.split(u'.');
  if (parts.size() != 3) return std::nullopt;
  const QByteArray payload =
      QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding);
  auto object = json::decodeBytes<QJsonObject>(payload);
  return object ? std::optional<QJsonObject>(*object) : std::nullopt;
}

// The expiry of an access token, read from its payload.
std::optional<qint64> tokenExpiry(const QString& accessToken) {
  const auto payload = tokenPayload(accessToken);
  if (!payload) return std::nullopt;
  // A missing or non-integer "exp" makes the whole token unreadable to setSession().
  auto expiry = json::decode<qint64>(payload->value(u"exp"_s));
  return expiry ? std::optional<qint64>(*expiry) : std::nullopt;
}

// The user an access token was issued to (its "sub"), read like its expiry.
std::optional<QString> tokenSubject(const QString& accessToken) {
  const auto payload = tokenPayload(accessToken);
  if (!payload) return std::nullopt;
  auto subject = json::decode<QString>(payload->value(u"sub"_s));
  return subject ? std::optional<QString>(*subject) : std::nullopt;
}

Error clientGone() {
  return authError(AuthClientError::Kind::serverError, u"The sign-in service client was closed"_s);
}

Error missingSession() {
  return authError(AuthClientError::Kind::sessionMissing, u"Nobody is signed in"_s);
}

}  // namespace

// client_ is a QPointer, so after the client is destroyed this only clears it; clearing also makes
// a second remove() do nothing.
void AuthStateRegistration::remove() {
  if (client_) client_->listeners_.erase(id_);
  client_.clear();
}

HostedAuthClient::HostedAuthClient(QUrl projectUrl, QString anonKey, SecretStore& store,
                                   UrlOpener& browser, Options options)
    : projectUrl_(std::move(projectUrl)),
      anonKey_(std::move(anonKey)),
      store_(store),
      browser_(browser),
      options_(std::move(options)),
      network_(std::make_unique<QNetworkAccessManager>()) {
  // Redirects are not followed, so a 3xx reaches the callers as a status other than 200 and fails
  // there.
  network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// The network goes first, while the rest of the client is whole: its requests still in flight
// end as cancelled, and the work waiting on them finishes against a client that is still there.
HostedAuthClient::~HostedAuthClient() {
  network_.reset();
}

AuthStateRegistration HostedAuthClient::onAuthStateChange(Listener listener) {
  // Ids only grow, so an id freed by remove() is never reused for a later listener.
  const int id = nextListenerId_++;
  listeners_.emplace(id, std::move(listener));
  // Delivered on a later event-loop turn with the client as context, so the call never fires after
  // the client is destroyed.
  QTimer::singleShot(0, this, [this, id] { deliverInitialSession(id); });
  return AuthStateRegistration(this, id);
}

QCoro::Task<> HostedAuthClient::deliverInitialSession(int listenerId) {
  QPointer<HostedAuthClient> self(this);
  const auto stored = co_await storedSession();
  // The listener may have been removed while the store was read; the lookup below skips it then.
  if (!self) co_return;
  const auto found = listeners_.find(listenerId);
  if (found != listeners_.end()) {
    // Copied so that the callable stays alive if the listener removes itself while it runs.
    const Listener listener = found->second;
    listener(AuthChangeEvent::initialSession, stored);
  }
}

void HostedAuthClient::notify(AuthChangeEvent event, const std::optional<AuthSession>& session) {
  // A listener may remove itself or others while it runs.
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) {
    // A listener removed by an earlier one in the same round is skipped; one added during the
    // round is not called until the next change.
    if (listeners_.contains(id)) listener(event, session);
  }
}

bool HostedAuthClient::isExpiring(qint64 expiresAt) const {
  // With the default 60-second margin, a token expiring in 45 seconds counts as expiring (45 <=
  // 60), as does one already expired.
  return expiresAt - QDateTime::currentSecsSinceEpoch() <= options_.refreshMargin.count();
}

QCoro::Task<Result<HttpReply>> HostedAuthClient::request(ServiceRequest outgoing) {
  // Checked on every request, so no token or key is ever sent to a non-https address.
  if (!isSecureServiceUrl(projectUrl_)) {
    co_return fail(ConfigurationError{
        u"The sign-in service address must use https: %1"_s.arg(Log::redactUrl(projectUrl_))});
  }
  // network_ is null only once the destructor has begun, so late requests fail as cancelled.
  if (!network_) co_return fail(TransportError::cancelled());
  QNetworkRequest http(QUrl(serviceBase() + outgoing.pathAndQuery, QUrl::StrictMode));
  http.setTransferTimeout(kTimeoutMs);
  http.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                    QNetworkRequest::ManualRedirectPolicy);
  http.setRawHeader("apikey", anonKey_.toUtf8());
  // Without a bearer the anonymous key doubles as the bearer token.
  http.setRawHeader("Authorization", "Bearer " + outgoing.bearer.value_or(anonKey_).toUtf8());
  http.setRawHeader("Accept", outgoing.accept.isEmpty() ? "application/json"_ba : outgoing.accept);
  std::optional<QByteArray> bytes;
  if (outgoing.body) {
    http.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
    bytes = QJsonDocument(*outgoing.body).toJson(QJsonDocument::Compact);
  }
  auto reply = co_await exchange(*network_, http, outgoing.method, std::move(bytes));
  if (!reply) {
    co_return fail(reply.error());
  }
  // A status of 0 means the exchange ended without an HTTP status line, which is treated as a
  // server failure.
  if (reply->statusCode == 0) {
    co_return fail(
        authError(AuthClientError::Kind::serverError, u"Invalid response from server"_s));
  }
  co_return *reply;
}

QString HostedAuthClient::serviceBase() const {
  QString base = projectUrl_.toString();
  // Every trailing slash is removed, so the paths appended, which start with '/', never yield a
  // double slash.
  while (base.endsWith(u'/'))
    base.chop(1);
  return base;
}

QCoro::Task<Result<AuthSession>> HostedAuthClient::tokenGrant(QString grantType, QJsonObject body) {
  ServiceRequest grant{"POST"_ba,
                       u"/auth/v1/token?grant_type="_s + encoded(grantType),
                       std::nullopt,
                       std::move(body),
                       {}};
  auto reply = co_await request(std::move(grant));
  if (!reply) {
    co_return fail(reply.error());
  }
  if (reply->statusCode != 200) {
    // A non-200 answer is mapped by replyError(); for renewals, 400 and 401 are what renew()
    // treats as final.
    co_return fail(replyError(reply->statusCode, reply->body));
  }
  // A 200 whose body does not decode as a session fails with the decoder's error.
  co_return json::decodeBytes<AuthSession>(reply->body);
}

QCoro::Task<std::optional<AuthSession>> HostedAuthClient::storedSession() {
  // After the first load or any replacement, the in-memory session answers without touching the
  // store.
  if (loaded_) {
    co_return std::optional<AuthSession>(session_);
  }
  // (A named callable: g++ 12 destroys a temporary in a co_await expression twice.)
  const auto load = [this] { return loadSession(); };
  co_return co_await loading_.join(load);
}

QCoro::Task<std::optional<AuthSession>> HostedAuthClient::loadSession() {
  QPointer<HostedAuthClient> self(this);
  // Captured before the asynchronous read; replaceSession() bumps generation_ while the read is
  // pending.
  const quint64 generation = generation_;
  auto stored = co_await store_.read(options_.storageKey);
  if (!self) {
    co_return std::nullopt;
  }
  if (!stored) {
    Log::write(service_log::storedSessionUnreadable(stored.error().description()));
    // The session is then reset below, so an unreadable store reads as nobody signed in.
    emit sessionNotRead(stored.error().description());
  }
  // A session set while the store was being read is newer than what the store holds.
  if (generation == generation_) {
    session_.reset();
    if (stored && !stored->isEmpty()) {
      // An undecodable stored text is dropped silently and also reads as nobody signed in.
      if (auto session = json::decodeBytes<AuthSession>(stored->toUtf8())) {
        session_ = std::move(*session);
      }
    }
    // Not set when a replacement happened meanwhile, because replaceSession() has already set it.
    loaded_ = true;
  }
  // In both branches this returns the session held now, so a caller never gets the stale stored
  // one.
  co_return std::optional<AuthSession>(session_);
}

QCoro::Task<> HostedAuthClient::replaceSession(std::optional<AuthSession> session,
                                               AuthChangeEvent event) {
  // Bumped first, so a load or renewal still in flight sees it on return and discards its result.
  ++generation_;
  // Memory changes before the write, so callers see the new session while the store is still being
  // written.
  session_ = session;
  loaded_ = true;
  QPointer<HostedAuthClient> self(this);
  // An empty string is written when signing out, which loadSession() reads back as no session.
  const QString text =
      session ? QString::fromUtf8(QJsonDocument(session->toJson()).toJson(QJsonDocument::Compact))
              : QString();
  auto stored = co_await store_.write(options_.storageKey, text);
  if (!self) {
    co_return;
  }
  if (!stored) {
    Log::write(service_log::sessionNotStored(stored.error().description()));
    // A failure to clear the store is only logged; only a lost session is reported to the user.
    if (session) emit sessionNotStored(stored.error().description());
  } else if (session) {
    // Kept in memory (no keyring to be had): for the user, as good as not stored.
    if (const auto why = store_.keptForThisRunOnly()) emit sessionNotStored(*why);
  }
  // Listeners are told even when the write failed: the session in memory has changed either way.
  notify(event, session);
}

QCoro::Task<Result<AuthSession>> HostedAuthClient::storedSignedIn() {
  QPointer<HostedAuthClient> self(this);
  const auto current = co_await storedSession();
  if (!self) {
    co_return fail(clientGone());
  }
  if (!current) {
    co_return fail(missingSession());
  }
  co_return Result<AuthSession>(*current);
}

QCoro::Task<Result<AuthSession>> HostedAuthClient::session() {
  auto current = co_await storedSignedIn();
  // A failure (nobody signed in, client gone) or a token outside the margin is returned as is,
  // without contacting the service.
  if (!current || !isExpiring(current->expiresAt)) {
    co_return current;
  }
  // The session is captured by value, so the renewal works on the session as it was when the check
  // was made.
  const auto renewal = [this, session = *current] { return renew(session); };
  // Callers that find the token expiring together share this one renewal through renewing_.
  co_return co_await renewing_.join(renewal);
}

QCoro::Task<Result<AuthSession>> HostedAuthClient::renewRejected(QString rejectedAccessToken) {
  auto current = co_await storedSignedIn();
  if (!current) {
    co_return current;
  }
  if (current->accessToken != rejectedAccessToken) {
    // Renewed (or replaced) since the request went out: its user's session is still good.
    if (tokenSubject(rejectedAccessToken) == std::optional<QString>(current->user.id)) {
      co_return current;
    }
    co_return fail(missingSession());
  }
  Log::write(service_log::accessTokenRefused());
  const auto renewal = [this, session = *current] { return renew(session); };
  co_return co_await renewing_.join(renewal);
}

QCoro::Task<Result<AuthSession>> HostedAuthClient::renew(AuthSession current) {
  QPointer<HostedAuthClient> self(this);
  // If a sign-out or sign-in happens during the grant, the generation differs on return and the
  // result is discarded.
  const quint64 generation = generation_;
  QJsonObject body;
  body.insert(u"refresh_token"_s, current.refreshToken);
  QString grantType = u"refresh_token"_s;
  auto renewed = co_await tokenGrant(std::move(grantType), std::move(body));
  if (!self) {
    co_return fail(clientGone());
  }
  if (generation != generation_) {
    // Signed out or in again meanwhile: this renewal speaks for a session that is gone.
    co_return renewed ? fail(missingSession()) : renewed;
  }
  if (!renewed) {
    const auto* refused = renewed.error().as<AuthClientError>();
    // Only 400 and 401 end the session; a network failure, another status or an undecodable body
    // keeps the stored session for a later try.
    if (refused && (refused->statusCode == 400 || refused->statusCode == 401)) {
      Log::write(service_log::sessionEnded(refused->description()));
      emit renewalRefused(*refused);
      co_await replaceSession(std::nullopt, AuthChangeEvent::sessionEnded);
    }
    co_return renewed;
  }
  // The refreshed session replaces the stored one before the result goes back to the joined
  // callers.
  co_await replaceSession(*renewed, AuthChangeEvent::tokenRefreshed);
  co_return renewed;
}

QCoro::Task<Result<AuthUser>> HostedAuthClient::user() {
  QPointer<HostedAuthClient> self(this);
  auto current = co_await session();
  if (!current) {
    // A failed session() is reported before the client check, since a failed storedSignedIn() has
    // already covered a vanished client.
    co_return fail(current.error());
  }
  if (!self) {
    co_return fail(clientGone());
  }
  ServiceRequest fetchUser{"GET"_ba, u"/auth/v1/user"_s, current->accessToken, std::nullopt, {}};
  auto reply = co_await request(std::move(fetchUser));
  if (!reply) {
    co_return fail(reply.error());
  }
  if (reply->statusCode != 200) {
    co_return fail(replyError(reply->statusCode, reply->body));
  }
  co_return json::decodeBytes<AuthUser>(reply->body);
}

QCoro::Task<Result<AuthSession>> HostedAuthClient::setSession(QString accessToken,
                                                              QString refreshToken) {
  QPointer<HostedAuthClient> self(this);
  const auto expiry = tokenExpiry(accessToken);
  if (!expiry) {
    co_return fail(
        authError(AuthClientError::Kind::invalidToken, u"The access token could not be read"_s));
  }
  AuthSession session;
  // Example: exp equal to the current second counts as expired, so the refresh token is used
  // instead of the access token.
  if (*expiry <= QDateTime::currentSecsSinceEpoch()) {
    QJsonObject body;
    body.insert(u"refresh_token"_s, refreshToken);
    QString grantType = u"refresh_token"_s;
    auto renewed = co_await tokenGrant(std::move(grantType), std::move(body));
    if (!renewed) {
      co_return fail(renewed.error());
    }
    session = *renewed;
  } else {
    // The unexpired token is checked by fetching its user; the session keeps the token's own "exp"
    // as its expiry.
    ServiceRequest fetchUser{"GET"_ba, u"/auth/v1/user"_s, accessToken, std::nullopt, {}};
    auto reply = co_await request(std::move(fetchUser));
    if (!reply) {
      co_return fail(reply.error());
    }
    if (reply->statusCode != 200) {
      co_return fail(replyError(reply->statusCode, reply->body));
    }
    auto user = json::decodeBytes<AuthUser>(reply->body);
    if (!user) {
      co_return fail(user.error());
    }
    session = AuthSession{accessToken, refreshToken, *expiry, *user};
  }
  if (!self) {
    co_return fail(clientGone());
  }
  // Only reached when both grant and check succeeded, so a rejected link never replaces an
  // existing session.
  co_await replaceSession(session, AuthChangeEvent::signedIn);
  co_return Result<AuthSession>(session);
}

QCoro::Task<Result<>> HostedAuthClient::signOut() {
  QPointer<HostedAuthClient> self(this);
  const auto current = co_await storedSession();
  if (!self) {
    co_return fail(clientGone());
  }
  if (!current) {
    // Nobody signed in: succeeds without sending anything and without notifying listeners.
    co_return Result<>{};
  }
  // The answer does not matter: the session ends here whatever the service says.
  ServiceRequest logout{
      "POST"_ba, u"/auth/v1/logout?scope=local"_s, current->accessToken, std::nullopt, {}};
  co_await request(std::move(logout));
  if (!self) {
    co_return fail(clientGone());
  }
  co_await replaceSession(std::nullopt, AuthChangeEvent::signedOut);
  co_return Result<>{};
}

QCoro::Task<Result<AuthSession>> HostedAuthClient::signInWithOAuth(QString provider,
                                                                   QUrl redirectTo) {
  if (!isSecureServiceUrl(projectUrl_)) {
    co_return fail(ConfigurationError{
        u"The sign-in service address must use https: %1"_s.arg(Log::redactUrl(projectUrl_))});
  }
  // A sign-in already waiting is ended as cancelled, so its coroutine resumes and fails with
  // signInCancelled.
  if (auto earlier = std::exchange(pendingSignIn_, nullptr)) {
    earlier->end({}, true);
  }
  QByteArray secret(32, Qt::Uninitialized);
  // Fills the 32 bytes as eight 32-bit words from the system generator.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(secret.data()),
                                        secret.size() / 4);
  const QByteArray verifier = base64Url(secret);
  const QByteArray challenge =
      base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256));
  const QUrl authorize(serviceBase() + u"/auth/v1/authorize?provider="_s + encoded(provider) +
                           u"&redirect_to="_s + encoded(redirectTo.toString()) +
                           u"&code_challenge="_s + QString::fromLatin1(challenge) +
                           u"&code_challenge_method=s256"_s,
                       QUrl::StrictMode);

  auto flow = std::make_shared<SignInFlow>(redirectTo);
  pendingSignIn_ = flow;
  if (!browser_.openUrl(authorize)) {
    // No browser means no callback can come, so the flow is dropped at once instead of waiting for
    // the time-out.
    pendingSignIn_.reset();
    co_return fail(authError(AuthClientError::Kind::browserUnavailable,
                             u"No web browser could be opened for sign-in"_s));
  }
  QPointer<HostedAuthClient> self(this);
  // Resumes on ended() or after signInTimeout; on time-out the result is empty.
  const auto ended = co_await qCoro(flow.get(), &SignInFlow::ended, options_.signInTimeout);
  if (!self) {
    co_return fail(clientGone());
  }
  // Cleared only when still ours, since a newer sign-in may have replaced it while this one
  // waited.
  if (pendingSignIn_ == flow) pendingSignIn_.reset();
  if (!ended) {
    co_return fail(authError(AuthClientError::Kind::signInTimedOut, u"Sign-in timed out"_s));
  }
  if (flow->cancelled) {
    co_return fail(authError(AuthClientError::Kind::signInCancelled, u"Sign-in was cancelled"_s));
  }
  const QUrlQuery answer(flow->callback);
  // An "error" item ends the sign-in even if a code is also present; its description is preferred
  // over the bare error code.
  if (answer.hasQueryItem(u"error"_s)) {
    QString message = answer.queryItemValue(u"error_description"_s, QUrl::FullyDecoded);
    if (message.isEmpty()) message = answer.queryItemValue(u"error"_s, QUrl::FullyDecoded);
    co_return fail(authError(AuthClientError::Kind::signInDenied, message));
  }
  const QString code = answer.queryItemValue(u"code"_s, QUrl::FullyDecoded);
  if (code.isEmpty()) {
    co_return fail(authError(AuthClientError::Kind::invalidCallback,
                             u"The sign-in callback carried no code"_s));
  }
  QJsonObject body;
  body.insert(u"auth_code"_s, code);
  body.insert(u"code_verifier"_s, QString::fromLatin1(verifier));
  QString grantType = u"pkce"_s;
  auto session = co_await tokenGrant(std::move(grantType), std::move(body));
  if (!session) {
    co_return fail(session.error());
  }
  if (!self) {
    co_return fail(clientGone());
  }
  co_await replaceSession(*session, AuthChangeEvent::signedIn);
  co_return session;
}

bool HostedAuthClient::handleCallback(const QUrl& callback) {
  if (!pendingSignIn_) return false;
  const QUrl& expected = pendingSignIn_->redirect;
  // Only scheme and host are compared, so a callback with another path or port to the same host is
  // still taken.
  if (callback.scheme() != expected.scheme() || callback.host() != expected.host()) return false;
  const QUrlQuery query(callback);
  // Links with neither a code nor an error are left for other handlers and keep the sign-in
  // waiting.
  if (!query.hasQueryItem(u"code"_s) && !query.hasQueryItem(u"error"_s)) return false;
  // Taken out before ending the flow, so a second callback for the same sign-in returns false.
  const auto flow = std::exchange(pendingSignIn_, nullptr);
  flow->end(callback, false);
  return true;
}

QCoro::Task<Result<HttpReply>> HostedAuthClient::getAsSignedIn(QString pathAndQuery,
                                                               QByteArray accept) {
  QPointer<HostedAuthClient> self(this);
  const auto current = co_await session();
  if (!self) {
    co_return fail(clientGone());
  }
  // Any failure of session() (nobody signed in, refused renewal) falls back to the anonymous key
  // instead of failing the GET.
  const std::optional<QString> bearer =
      current ? std::optional<QString>(current->accessToken) : std::nullopt;
  ServiceRequest get{"GET"_ba, std::move(pathAndQuery), bearer, std::nullopt, std::move(accept)};
  auto reply = co_await request(std::move(get));
  if (!reply) {
    co_return fail(reply.error());
  }
  if (reply->statusCode != 200) {
    co_return fail(replyError(reply->statusCode, reply->body));
  }
  co_return reply;
}

}  // namespace velto

#include "HostedAuthClient.moc"
