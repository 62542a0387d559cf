#include "service/OnboardingManager.h"

#include <QTimer>

#include "core/Json.h"
#include "core/Log.h"
#include "core/Published.h"
#include "service/AuthenticationManager.h"
#include "service/BackendAPIClient.h"
#include "service/LogLines.h"
#include "service/StatusTable.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

const QString kCompletedKey = u"has_completed_onboarding"_s;

// The load reads 400 as any other unexpected status; the store reads its error body.
const StatusTable kLoad{.serverErrorFallback = u"Failed to retrieve onboarding status"_s};
const StatusTable kStore{.invalidRequestOn400 = true,
                         .serverErrorFallback = u"Failed to update onboarding status"_s};

}  // namespace

Result<OnboardingStatusData> OnboardingStatusData::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  OnboardingStatusData data{.hasCompletedOnboarding = reader.required<bool>(kCompletedKey)};
  return reader.finish(data);
}

QJsonObject OnboardingStatusData::toJson() const {
  return {{kCompletedKey, hasCompletedOnboarding}};
}

Result<UpdateOnboardingRequest> UpdateOnboardingRequest::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  UpdateOnboardingRequest request{.hasCompletedOnboarding = reader.required<bool>(kCompletedKey)};
  return reader.finish(request);
}

QJsonObject UpdateOnboardingRequest::toJson() const {
  return {{kCompletedKey, hasCompletedOnboarding}};
}

OnboardingManager::OnboardingManager(BackendAPIClient& backend, AuthenticationManager& account,
                                     Scheduler& scheduler)
    : backend_(backend),
      account_(account),
      scheduler_(scheduler),
      user_(account, this, [this] { clearUserState(); }) {
  connect(&account, &AuthenticationManager::signedInUserChanged, this,
          &OnboardingManager::signedInUserChanged);
  connect(&backend, &BackendAPIClient::answeredAgain, this, &OnboardingManager::retryNow);
  // Signed out there is nothing to load (a load would only fail): the sign-in loads it.
  QTimer::singleShot(0, this, [this, &account] {
    if (account.signedInUserId()) {
      loadOnboardingState();
    } else {
      reloadAfterLoad_ = false;
      setLoading(false);
    }
  });
}

void OnboardingManager::clearUserState() {
  setHasCompletedOnboarding(false);
  setError(std::nullopt);
  ++retryRound_;
  retryPause_ = std::chrono::milliseconds(0);
  setLoadFailed(false);
}

void OnboardingManager::signedInUserChanged(const std::optional<QString>& userId) {
  if (!userId) {
    return;
  }
  // The load that runs now (or is scheduled at creation) may have started before this user's
  // session was there.
  if (isLoading_) {
    reloadAfterLoad_ = true;
    return;
  }
  loadOnboardingState();
}

QCoro::Task<> OnboardingManager::loadOnboardingState() {
  const auto ticket = user_.ticket();
  ++retryRound_;  // a retry still scheduled is this load
  setLoading(true);
  setError(std::nullopt);

  BackendRequest request{"GET"_ba, ApiPath(u"/onboarding-status"_s), std::nullopt};
  const auto response = co_await backend_.send(std::move(request));
  if (!ticket.alive()) {
    co_return;
  }
  bool answered = false;
  bool failed = false;
  if (ticket.current()) {
    const auto decoded = decodeResponse<OnboardingStatusResponse>(response, kLoad);
    answered = decoded.has_value();
    failed = !answered;
    publishLoad(decoded ? Result<bool>(decoded->data.hasCompletedOnboarding)
                        : Result<bool>(fail(decoded.error())));
    // Before the load ends, so that nobody reads the flag as the user's answer.
    if (failed) setLoadFailed(true);
  }
  // A user who signed in during the load still needs their flag unless this answer is theirs:
  // with the ticket still current, nobody else was signed in since the load began.
  if (std::exchange(reloadAfterLoad_, false) && !answered) {
    loadOnboardingState();
  } else {
    setLoading(false);
    // After the load has ended, so that nobody sees it loading for a moment on the way.
    if (answered) {
      retryPause_ = std::chrono::milliseconds(0);
      setLoadFailed(false);
    } else if (failed) {
      retryLater();
    }
  }
}

void OnboardingManager::retryLater() {
  retryPause_ = retryPause_ == std::chrono::milliseconds(0)
                    ? kFirstRetryPause
                    : std::min(retryPause_ * 2, kLongestRetryPause);
  Log::write(service_log::onboardingRetryIn(double(retryPause_.count()) / 1000));
  const quint64 round = ++retryRound_;
  scheduler_.postDelayed(this, retryPause_, [this, round] {
    if (round == retryRound_) retryNow();
  });
}

void OnboardingManager::retryNow() {
  if (!loadFailed_ || isLoading_ || !account_.signedInUserId()) return;
  loadOnboardingState();
}

void OnboardingManager::publishLoad(const Result<bool>& completed) {
  if (completed) {
    setHasCompletedOnboarding(*completed);
    Log::write(service_log::onboardingLoaded(*completed));
  } else {
    Log::write(service_log::onboardingNotLoaded(completed.error().description()));
    setError(completed.error().description());
    setHasCompletedOnboarding(false);
  }
}

QCoro::Task<Result<>> OnboardingManager::updateOnboardingStatus(bool value) {
  const auto ticket = user_.ticket();
  const QJsonObject body = UpdateOnboardingRequest{value}.toJson();
  BackendRequest request{"POST"_ba, ApiPath(u"/onboarding-status"_s), body};
  const auto response = co_await backend_.send(std::move(request));
  auto stored = checkResponse(response, kStore);
  if (stored && ticket.current()) {
    setHasCompletedOnboarding(value);
    Log::write(service_log::onboardingStored(value));
  }
  co_return stored;
}

QCoro::Task<> OnboardingManager::completeOnboarding() {
  const auto ticket = user_.ticket();
  const auto stored = co_await updateOnboardingStatus(true);
  if (!stored && ticket.current()) {
    Log::write(service_log::onboardingNotCompleted(stored.error().description()));
    setError(stored.error().description());
  }
}

void OnboardingManager::setHasCompletedOnboarding(bool value) {
  publish(this, hasCompletedOnboarding_, value, &OnboardingManager::hasCompletedOnboardingChanged);
}

void OnboardingManager::setLoading(bool value) {
  publish(this, isLoading_, value, &OnboardingManager::isLoadingChanged);
}

void OnboardingManager::setError(std::optional<QString> value) {
  publish(this, error_, std::move(value), &OnboardingManager::errorChanged);
}

void OnboardingManager::setLoadFailed(bool value) {
  publish(this, loadFailed_, value, &OnboardingManager::loadFailedChanged);
}

}  // namespace velto
