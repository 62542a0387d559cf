#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "core/Result.h"
#include "service/AuthSession.h"
#include "service/HostedAuthClient.h"
#include "service/SignInCallback.h"
#include "service/TokenProvider.h"

namespace velto {

class HostedRestRows;
class SecretStore;
class UrlOpener;

// One row of the user_details table; only ever decoded.
struct UserDetails {
  QString display_name;
  static Result<UserDetails> fromJson(const QJsonValue& value);
};

// The program's account: whether someone is signed in, their e-mail address and display name,
// and the access token that every backend request carries.
class AuthenticationManager : public QObject, public TokenProvider {
  Q_OBJECT
  Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
  Q_PROPERTY(std::optional<QString> userEmail READ userEmail NOTIFY userEmailChanged)
  Q_PROPERTY(
      std::optional<QString> userDisplayName READ userDisplayName NOTIFY userDisplayNameChanged)
  Q_PROPERTY(std::optional<QString> signedInUserId READ signedInUserId NOTIFY signedInUserChanged)
  Q_PROPERTY(bool hasSessionEnded READ hasSessionEnded NOTIFY sessionEndedChanged)
  Q_PROPERTY(std::optional<QString> sessionReadFailure READ sessionReadFailure NOTIFY
                 sessionReadFailureChanged)

 public:
  struct AuthError {
    enum class Kind { clientNotInitialized, notAuthenticated };
    Kind kind = Kind::notAuthenticated;
    QString description() const;
    bool operator==(const AuthError&) const = default;
  };

  // Why the last sign-in did not finish, or why the service ended the session when that is
  // something the user can act on: what the sign-in view tells.
  struct SignInFailure {
    enum class Kind {
      linkInvalid,  // the service refused the tokens of the sign-in link
      keyRefused,   // the service refused the project's key: Velto's settings are wrong
      unreachable,  // the service could not be reached, or failed
      notFinished,  // the browser's sign-in reported an error
    };
    Kind kind = Kind::linkInvalid;
    QString reason;  // the service's or the browser's own words
    bool operator==(const SignInFailure&) const = default;
  };

  struct Configuration {
    QString projectUrl;
    QString anonKey;
    // Where the browser's sign-in comes back to: this Velto's link (service/SignInCallback.h).
    QUrl signInCallback = SignInCallback::forInstance({});
  };

  // Builds the client and its row reader at once (nothing when the configuration is unusable)
  // and starts listening for session changes on the next turn of the event loop.
  AuthenticationManager(Configuration configuration, SecretStore& store, UrlOpener& browser,
                        HostedAuthClient::Options clientOptions = {});
  ~AuthenticationManager() override;

  bool isAuthenticated() const { return isAuthenticated_; }
  const std::optional<QString>& userEmail() const { return userEmail_; }
  const std::optional<QString>& userDisplayName() const { return userDisplayName_; }
  HostedAuthClient* supabaseClient() const { return supabaseClient_.get(); }
  // True from creation until the stored session (or none) is published: until then nobody is
  // signed in only because the store was not read yet.
  bool isRestoringSession() const { return isRestoringSession_; }
  // The id of the user whose session was last published; per-user state follows it.
  const std::optional<QString>& signedInUserId() const { return signedInUserId_; }
  // True from the moment the service ended the session (it refused to renew it) until the
  // next sign-in; a sign-out the user asked for leaves it false.
  bool hasSessionEnded() const { return hasSessionEnded_; }
  // Why the stored session could not be read (a locked or unreachable keyring), from that
  // failure until the next sign-in: whoever was signed in is out of reach, not signed out.
  const std::optional<QString>& sessionReadFailure() const { return sessionReadFailure_; }
  // From a failed sign-in (setSession, signInWithGoogle) or an end of the session for the
  // project's key until the next sign-in or clearSignInFailure().
  const std::optional<SignInFailure>& signInFailure() const { return signInFailure_; }
  // The user tries again: what went wrong before is no longer news.
  void clearSignInFailure();

  void updateAuthState(const std::optional<AuthSession>& session);
  QCoro::Task<Result<QString>> fetchUserDisplayName();
  QCoro::Task<Result<QString>> currentUserId();
  QCoro::Task<Result<>> signOut();
  QCoro::Task<Result<QString>> getAccessToken() override;
  QCoro::Task<Result<QString>> renewAccessToken(QString rejected) override;
  QCoro::Task<Result<>> signInWithGoogle();
  QCoro::Task<Result<>> setSession(QString accessToken, QString refreshToken);

 signals:
  void isAuthenticatedChanged(bool isAuthenticated);
  void userEmailChanged(const std::optional<QString>& userEmail);
  void userDisplayNameChanged(const std::optional<QString>& userDisplayName);
  // Only when the user changes: someone signs in, out, or another user takes over.
  void signedInUserChanged(const std::optional<QString>& userId);
  // Once after creation, when the stored session (or none) is published and its name looked up.
  void sessionRestored();
  // Once, when isRestoringSession() turns false (before sessionRestored: no name is awaited).
  void isRestoringSessionChanged(bool isRestoringSession);
  // Set before the sign-out it explains is published, cleared before a sign-in is.
  void sessionEndedChanged(bool hasSessionEnded);
  // Once each time the service ends the session, after the sign-out is published.
  void sessionEnded();
  // A sign-in (or a renewed session) could not be kept in the secret store: the user stays
  // signed in for this run only.
  void sessionNotStored(const QString& reason);
  void sessionReadFailureChanged(const std::optional<QString>& reason);
  void signInFailureChanged(
      const std::optional<velto::AuthenticationManager::SignInFailure>& failure);

 private:
  void configureClient(const Configuration& configuration, SecretStore& store, UrlOpener& browser,
                       HostedAuthClient::Options clientOptions);
  QCoro::Task<> setupAuthStateListener();
  void handleAuthStateChange(AuthChangeEvent event, const std::optional<AuthSession>& session);
  QCoro::Task<> applyAuthStateChange(AuthChangeEvent event, std::optional<AuthSession> session);
  void setUserDisplayName(std::optional<QString> name);
  // Why a token could not be had: not authenticated once nobody is signed in (the service
  // refused the renewal, or there was no session) or the token was another user's, else the
  // failure itself.
  static QCoro::Task<Error> signedInFailure(QPointer<AuthenticationManager> self, Error failure);

  void endRestoring();
  void setSignInFailure(std::optional<SignInFailure> failure);

  bool isAuthenticated_ = false;
  bool isRestoringSession_ = true;
  bool readAtLaunch_ = false;  // the session read at launch has been applied
  std::optional<QString> userEmail_;
  std::optional<QString> userDisplayName_;
  QUrl signInCallback_;
  std::unique_ptr<HostedAuthClient> supabaseClient_;
  std::unique_ptr<HostedRestRows> restRows_;  // over supabaseClient_: goes before it
  std::optional<AuthStateRegistration> authStateListenerHandle_;
  std::optional<QString> signedInUserId_;
  bool hasSessionEnded_ = false;
  std::optional<QString> sessionReadFailure_;
  std::optional<SignInFailure> signInFailure_;
};

}  // namespace velto
