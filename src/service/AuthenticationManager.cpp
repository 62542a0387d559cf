#include "service/AuthenticationManager.h"

#include <QPointer>
#include <QTimer>

#include "core/Json.h"
#include "core/Log.h"
#include "core/Published.h"
#include "service/HostedRestRows.h"
#include "service/LogLines.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

const QString kPlaceholderUrl = u"YOUR_SUPABASE_URL"_s;

Error clientNotInitialized() {
  return AuthenticationManager::AuthError{
      AuthenticationManager::AuthError::Kind::clientNotInitialized};
}

// What the user is told of a sign-in that failed with `error`; nothing for one a newer sign-in
// took the place of.
std::optional<AuthenticationManager::SignInFailure> signInFailureOf(const Error& error) {
  using Failure = AuthenticationManager::SignInFailure;
  const auto* client = error.as<AuthClientError>();
  if (!client) return Failure{Failure::Kind::unreachable, error.description()};
  switch (client->kind) {
    case AuthClientError::Kind::signInCancelled:
      return std::nullopt;
    case AuthClientError::Kind::keyRefused:
      return Failure{Failure::Kind::keyRefused, client->message};
    case AuthClientError::Kind::rejected:
    case AuthClientError::Kind::invalidToken:
    case AuthClientError::Kind::sessionMissing:
      return Failure{Failure::Kind::linkInvalid, client->message};
    case AuthClientError::Kind::serverError:
      return Failure{Failure::Kind::unreachable, client->message};
    case AuthClientError::Kind::signInTimedOut:
    case AuthClientError::Kind::signInDenied:
    case AuthClientError::Kind::invalidCallback:
    case AuthClientError::Kind::browserUnavailable:
      return Failure{Failure::Kind::notFinished, client->message};
  }
  return Failure{Failure::Kind::unreachable, client->message};
}

}  // namespace

Result<UserDetails> UserDetails::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  UserDetails details{.display_name = reader.required<QString>(u"display_name"_s)};
  return reader.finish(std::move(details));
}

QString AuthenticationManager::AuthError::description() const {
  switch (kind) {
    case Kind::clientNotInitialized:
      return u"Supabase client not initialized. Please check your configuration."_s;
    case Kind::notAuthenticated:
      return u"User is not authenticated. Please sign in."_s;
  }
  return {};
}

AuthenticationManager::AuthenticationManager(Configuration configuration, SecretStore& store,
                                             UrlOpener& browser,
                                             HostedAuthClient::Options clientOptions)
    : signInCallback_(configuration.signInCallback) {
  configureClient(configuration, store, browser, std::move(clientOptions));
  QTimer::singleShot(0, this, [this] { setupAuthStateListener(); });
}

AuthenticationManager::~AuthenticationManager() {
  if (authStateListenerHandle_) authStateListenerHandle_->remove();
}

void AuthenticationManager::configureClient(const Configuration& configuration, SecretStore& store,
                                            UrlOpener& browser,
                                            HostedAuthClient::Options clientOptions) {
  const QUrl projectUrl(configuration.projectUrl, QUrl::StrictMode);
  if (configuration.projectUrl == kPlaceholderUrl || projectUrl.isEmpty() ||
      !projectUrl.isValid()) {
    Log::write(service_log::credentialsNotConfigured());
    return;
  }
  supabaseClient_ = std::make_unique<HostedAuthClient>(projectUrl, configuration.anonKey, store,
                                                       browser, std::move(clientOptions));
  restRows_ = std::make_unique<HostedRestRows>(*supabaseClient_);
  connect(supabaseClient_.get(), &HostedAuthClient::sessionNotStored, this,
          &AuthenticationManager::sessionNotStored);
  connect(supabaseClient_.get(), &HostedAuthClient::sessionNotRead, this,
          [this](const QString& reason) {
            publish(this, sessionReadFailure_, std::optional<QString>(reason),
                    &AuthenticationManager::sessionReadFailureChanged);
          });
  // A session ended for the project's key would end again after any sign-in: the user is told
  // to fix the settings rather than to sign in again.
  connect(supabaseClient_.get(), &HostedAuthClient::renewalRefused, this,
          [this](const AuthClientError& refusal) {
            if (refusal.kind != AuthClientError::Kind::keyRefused) return;
            setSignInFailure(SignInFailure{SignInFailure::Kind::keyRefused, refusal.message});
          });
}

QCoro::Task<> AuthenticationManager::setupAuthStateListener() {
  if (!supabaseClient_) {
    endRestoring();
    emit sessionRestored();
    co_return;
  }
  QPointer<AuthenticationManager> self(this);
  authStateListenerHandle_ = supabaseClient_->onAuthStateChange(
      [self](AuthChangeEvent event, const std::optional<AuthSession>& session) {
        if (self) self->handleAuthStateChange(event, session);
      });
  auto renewed = co_await supabaseClient_->session();
  if (!self) {
    co_return;
  }
  std::optional<AuthSession> session;
  if (renewed) {
    session = *renewed;
  } else {
    // A renewal that could not reach the service leaves the session the user's; the requests
    // that need it fail (and are tried again) until it can be renewed.
    session = co_await supabaseClient_->storedSession();
    if (!self) {
      co_return;
    }
    if (session) {
      Log::write(service_log::sessionNotRenewed(renewed.error().description()));
    }
  }
  updateAuthState(session);
  readAtLaunch_ = true;
  endRestoring();
}

void AuthenticationManager::setSignInFailure(std::optional<SignInFailure> failure) {
  if (failure == signInFailure_) return;
  publish(this, signInFailure_, std::move(failure), &AuthenticationManager::signInFailureChanged);
}

void AuthenticationManager::clearSignInFailure() {
  setSignInFailure(std::nullopt);
}

void AuthenticationManager::endRestoring() {
  if (!std::exchange(isRestoringSession_, false)) return;
  emit isRestoringSessionChanged(false);
}

void AuthenticationManager::handleAuthStateChange(AuthChangeEvent event,
                                                  const std::optional<AuthSession>& session) {
  QTimer::singleShot(0, this, [this, event, session] { applyAuthStateChange(event, session); });
}

QCoro::Task<> AuthenticationManager::applyAuthStateChange(AuthChangeEvent event,
                                                          std::optional<AuthSession> session) {
  QPointer<AuthenticationManager> self(this);
  if (event == AuthChangeEvent::sessionEnded || session) {
    publish(this, hasSessionEnded_, event == AuthChangeEvent::sessionEnded,
            &AuthenticationManager::sessionEndedChanged);
  }
  // The stored session is also what the read at launch applies: once that read has applied it,
  // the client's first event has nothing new (it comes first only while the read waits on a
  // renewal).
  if (event != AuthChangeEvent::initialSession || !readAtLaunch_) updateAuthState(session);
  if (event == AuthChangeEvent::sessionEnded) emit sessionEnded();
  if (!self) {
    co_return;
  }
  const std::optional<QString> userId = signedInUserId_;
  auto name = co_await fetchUserDisplayName();
  if (!self) {
    co_return;
  }
  // The name belongs to the user it was fetched for; another may have signed in meanwhile.
  if (name && userId && signedInUserId_ == userId) {
    setUserDisplayName(*name);
  }
  if (event == AuthChangeEvent::initialSession) emit sessionRestored();
}

void AuthenticationManager::updateAuthState(const std::optional<AuthSession>& session) {
  // The display name belongs to one user: it goes when the session ends or changes hands.
  const std::optional<QString> userId =
      session ? std::optional<QString>(session->user.id) : std::nullopt;
  const bool userChanged = userId != signedInUserId_;
  if (userChanged) {
    signedInUserId_ = userId;
    if (userDisplayName_) setUserDisplayName(std::nullopt);
  }

  publish(this, isAuthenticated_, session.has_value(),
          &AuthenticationManager::isAuthenticatedChanged);
  publish(this, userEmail_, session ? session->user.email : std::nullopt,
          &AuthenticationManager::userEmailChanged);
  if (userChanged) emit signedInUserChanged(signedInUserId_);
  if (session) setSignInFailure(std::nullopt);
  if (session && sessionReadFailure_) {
    publish(this, sessionReadFailure_, std::optional<QString>(),
            &AuthenticationManager::sessionReadFailureChanged);
  }
  if (session) {
    Log::write(service_log::signedInAs(userEmail_.value_or(u"unknown"_s)));
  } else {
    Log::write(service_log::signedOut());
  }
}

void AuthenticationManager::setUserDisplayName(std::optional<QString> name) {
  publish(this, userDisplayName_, std::move(name), &AuthenticationManager::userDisplayNameChanged);
}

QCoro::Task<Result<QString>> AuthenticationManager::fetchUserDisplayName() {
  if (!supabaseClient_) {
    co_return fail(clientNotInitialized());
  }
  auto user = co_await supabaseClient_->user();
  if (!user) {
    co_return fail(user.error());
  }
  QString table = u"user_details"_s;
  QString columns = u"display_name"_s;
  QString filterColumn = u"user_id"_s;
  auto row = co_await restRows_->selectSingle(std::move(table), std::move(columns),
                                              std::move(filterColumn), user->id);
  if (!row) {
    co_return fail(row.error());
  }
  auto details = json::decode<UserDetails>(*row);
  if (!details) {
    co_return fail(details.error());
  }
  co_return Result<QString>(details->display_name);
}

QCoro::Task<Result<QString>> AuthenticationManager::currentUserId() {
  if (!supabaseClient_) {
    co_return fail(clientNotInitialized());
  }
  auto user = co_await supabaseClient_->user();
  if (!user) {
    co_return fail(user.error());
  }
  co_return Result<QString>(user->id);
}

QCoro::Task<Result<>> AuthenticationManager::signOut() {
  if (!supabaseClient_) {
    co_return fail(clientNotInitialized());
  }
  co_return co_await supabaseClient_->signOut();
}

QCoro::Task<Error> AuthenticationManager::signedInFailure(QPointer<AuthenticationManager> self,
                                                          Error failure) {
  const auto* client = failure.as<AuthClientError>();
  if (!self || !self->supabaseClient_ ||
      (client && client->kind == AuthClientError::Kind::sessionMissing)) {
    co_return Error(AuthError{AuthError::Kind::notAuthenticated});
  }
  const auto stored = co_await self->supabaseClient_->storedSession();
  // Whoever is still signed in is not told to sign in: the renewal failed on its way.
  if (stored) co_return failure;
  co_return Error(AuthError{AuthError::Kind::notAuthenticated});
}

QCoro::Task<Result<QString>> AuthenticationManager::getAccessToken() {
  if (!supabaseClient_) {
    co_return fail(clientNotInitialized());
  }
  QPointer<AuthenticationManager> self(this);
  auto session = co_await supabaseClient_->session();
  if (!session) {
    const Error failure = session.error();
    const Error reason = co_await signedInFailure(self, failure);
    co_return fail(reason);
  }
  co_return Result<QString>(session->accessToken);
}

QCoro::Task<Result<QString>> AuthenticationManager::renewAccessToken(QString rejected) {
  if (!supabaseClient_) {
    co_return fail(clientNotInitialized());
  }
  QPointer<AuthenticationManager> self(this);
  auto session = co_await supabaseClient_->renewRejected(std::move(rejected));
  if (!session) {
    const Error failure = session.error();
    const Error reason = co_await signedInFailure(self, failure);
    co_return fail(reason);
  }
  co_return Result<QString>(session->accessToken);
}

QCoro::Task<Result<>> AuthenticationManager::signInWithGoogle() {
  if (!supabaseClient_) {
    co_return fail(clientNotInitialized());
  }
  Log::write(service_log::googleSignInStarting());
  QString provider = u"google"_s;
  QUrl redirect = signInCallback_;
  QPointer<AuthenticationManager> self(this);
  auto session =
      co_await supabaseClient_->signInWithOAuth(std::move(provider), std::move(redirect));
  if (!session) {
    Log::write(service_log::googleSignInFailed(session.error().description()));
    auto failure = signInFailureOf(session.error());
    if (self && failure) self->setSignInFailure(std::move(failure));
    co_return fail(session.error());
  }
  Log::write(service_log::googleSignInCompleted());
  co_return Result<>{};
}

QCoro::Task<Result<>> AuthenticationManager::setSession(QString accessToken, QString refreshToken) {
  if (!supabaseClient_) {
    Log::write(service_log::clientNotInitialized());
    co_return fail(clientNotInitialized());
  }
  Log::write(service_log::settingSession());
  QPointer<AuthenticationManager> self(this);
  auto session = co_await supabaseClient_->setSession(accessToken, refreshToken);
  if (!session) {
    auto failure = signInFailureOf(session.error());
    if (self && failure) self->setSignInFailure(std::move(failure));
    co_return fail(session.error());
  }
  Log::write(service_log::sessionSet());
  co_return Result<>{};
}

}  // namespace velto
