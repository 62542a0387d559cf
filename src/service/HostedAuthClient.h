#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/Result.h"
#include "core/SharedFlight.h"
#include "service/AuthSession.h"
#include "service/HttpExchange.h"

class QNetworkAccessManager;

namespace velto {

class HostedAuthClient;
class SecretStore;
class SignInFlow;
class UrlOpener;

// sessionEnded: the service refused to renew the session, which is gone as after signedOut;
// the user did not ask for it.
enum class AuthChangeEvent { initialSession, signedIn, signedOut, tokenRefreshed, sessionEnded };

// Keeps an auth-state listener registered until remove() (or the client's end).
class AuthStateRegistration {
 public:
  AuthStateRegistration() = default;
  void remove();

 private:
  friend class HostedAuthClient;
  AuthStateRegistration(QPointer<HostedAuthClient> client, int id)
      : client_(std::move(client)), id_(id) {}
  QPointer<HostedAuthClient> client_;
  int id_ = 0;
};

// The client of the hosted auth service. It keeps the signed-in session in the SecretStore,
// renews the access token shortly before it expires (one renewal at a time), signs in with OAuth
// and PKCE through the browser, and tells its listeners about every change of the session. Every
// request carries the project's anonymous key as "apikey"; the service's other APIs
// (HostedRestRows) send theirs through getAsSignedIn().
class HostedAuthClient : public QObject {
  Q_OBJECT

 public:
  struct Options {
    QString storageKey = QStringLiteral("session");
    std::chrono::seconds refreshMargin{60};
    std::chrono::milliseconds signInTimeout{std::chrono::minutes(10)};
  };
  using Listener = std::function<void(AuthChangeEvent, const std::optional<AuthSession>&)>;

  // Does no I/O.
  HostedAuthClient(QUrl projectUrl, QString anonKey, SecretStore& store, UrlOpener& browser,
                   Options options);
  HostedAuthClient(QUrl projectUrl, QString anonKey, SecretStore& store, UrlOpener& browser)
      : HostedAuthClient(std::move(projectUrl), std::move(anonKey), store, browser, Options{}) {}
  ~HostedAuthClient() override;

  // The listener hears every change of the session, and first, on a later turn of the event
  // loop, one initialSession event with the stored session or none.
  AuthStateRegistration onAuthStateChange(Listener listener);

  // The signed-in session, renewed first when its access token expires within the margin.
  // A definitive refusal of the renewal (400/401) ends the session (sessionEnded); a network
  // or server failure keeps the stored session.
  QCoro::Task<Result<AuthSession>> session();
  // The session after a service refused its access token: renewed at once when that token is
  // still the current one (one renewal for every request that was refused with it), the
  // current session when it was renewed meanwhile for the same user, else a failure. A refused
  // renewal ends the session as session() does.
  QCoro::Task<Result<AuthSession>> renewRejected(QString rejectedAccessToken);
  // The session held now, as stored, without renewing it: still there after a renewal that
  // could not reach the service, gone after one the service refused.
  QCoro::Task<std::optional<AuthSession>> storedSession();
  QCoro::Task<Result<AuthUser>> user();
  // Takes the tokens of a sign-in callback link: checked with the user endpoint, or renewed
  // when the access token has already expired.
  QCoro::Task<Result<AuthSession>> setSession(QString accessToken, QString refreshToken);
  // Ends this device's session; it is gone locally even when the service cannot be reached.
  QCoro::Task<Result<>> signOut();

  // Opens the provider's sign-in in the browser and waits (up to the time-out) for the
  // callback that handleCallback() hands in. A newer sign-in cancels a pending one.
  QCoro::Task<Result<AuthSession>> signInWithOAuth(QString provider, QUrl redirectTo);
  // Hands a callback link to the pending sign-in it belongs to; false when none waits for it.
  bool handleCallback(const QUrl& callback);

  // A GET of another of the service's APIs, sent as the auth's own requests are, as whoever is
  // signed in: the session's access token (renewed first, as session() renews it) is the
  // bearer, the anonymous key when none can be had (nobody is signed in, or the renewal
  // failed). The reply of a 200; another status fails with the service's own words
  // (AuthClientError).
  QCoro::Task<Result<HttpReply>> getAsSignedIn(QString pathAndQuery, QByteArray accept);

 signals:
  // The service refused to renew the session, which ends it; just before the end is told.
  void renewalRefused(const velto::AuthClientError& refusal);
  // A session could not be written to the store, or the store keeps it for this run only: it
  // lives only as long as this client.
  void sessionNotStored(const QString& reason);
  // The store could not be read (a locked keyring, for one): any session it holds is out of
  // reach, and nobody is signed in.
  void sessionNotRead(const QString& reason);

 private:
  // One request to the service; the anonymous key is the bearer when there is none.
  struct ServiceRequest {
    QByteArray method;
    QString pathAndQuery;
    std::optional<QString> bearer;
    std::optional<QJsonObject> body;
    QByteArray accept;
  };

  QCoro::Task<Result<HttpReply>> request(ServiceRequest outgoing);
  QCoro::Task<Result<AuthSession>> tokenGrant(QString grantType, QJsonObject body);
  QCoro::Task<Result<AuthSession>> renew(AuthSession current);
  // The stored session, or a failure: nobody is signed in, or the client went meanwhile (the
  // caller resumes only while the client is there when this succeeds).
  QCoro::Task<Result<AuthSession>> storedSignedIn();
  QCoro::Task<std::optional<AuthSession>> loadSession();
  QCoro::Task<> replaceSession(std::optional<AuthSession> session, AuthChangeEvent event);
  void notify(AuthChangeEvent event, const std::optional<AuthSession>& session);
  QCoro::Task<> deliverInitialSession(int listenerId);
  bool isExpiring(qint64 expiresAt) const;
  QString serviceBase() const;

  QUrl projectUrl_;
  QString anonKey_;
  SecretStore& store_;
  UrlOpener& browser_;
  Options options_;
  std::unique_ptr<QNetworkAccessManager> network_;

  std::optional<AuthSession> session_;
  bool loaded_ = false;
  quint64 generation_ = 0;  // grows with every replacement of the session
  SharedFlight<std::optional<AuthSession>> loading_;
  SharedFlight<Result<AuthSession>> renewing_;
  std::map<int, Listener> listeners_;
  int nextListenerId_ = 1;
  std::shared_ptr<SignInFlow> pendingSignIn_;

  friend class AuthStateRegistration;
};

}  // namespace velto
