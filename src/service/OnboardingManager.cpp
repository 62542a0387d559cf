#include "service/OnboardingManager.h"

#include <QTimer>

#include "core/Json.h"
#include "core/Log.h"
#include "core/Published.h"
#include "service/AuthenticationManager.h"
#include "service/BackendAPIClient.h"
#include "service/StatusTable.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

const QString kCompletedKey = u"has_completed_onboarding"_s;

// The load reads 400 as any other unexpected status; the store reads its error body.
const StatusTable kLoad{.serverErrorFallback = u"Failed to retrieve onboarding status"_s};
const StatusTable kStore{.invalidRequestOn400 = true,
                         .serverErrorFallback = u"Failed to update onboarding status"_s};

QString boolText(bool value) {
  return value ? u"true"_s : u"false"_s;
}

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

OnboardingManager::OnboardingManager(BackendAPIClient& backend, AuthenticationManager& account)
    : backend_(backend), user_(account, this, [this] { clearUserState(); }) {
  connect(&account, &AuthenticationManager::signedInUserChanged, this,
          &OnboardingManager::signedInUserChanged);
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
  setLoading(true);
  setError(std::nullopt);

  BackendRequest request{"GET"_ba, ApiPath(u"/onboarding-status"_s), std::nullopt};
  const auto response = co_await backend_.send(std::move(request));
  if (!ticket.alive()) {
    co_return;
  }
  bool answered = false;
  if (ticket.current()) {
    const auto decoded = decodeResponse<OnboardingStatusResponse>(response, kLoad);
    answered = decoded.has_value();
    publishLoad(decoded ? Result<bool>(decoded->data.hasCompletedOnboarding)
                        : Result<bool>(fail(decoded.error())));
  }
  // A user who signed in during the load still needs their flag unless this answer is theirs:
  // with the ticket still current, nobody else was signed in since the load began.
  if (std::exchange(reloadAfterLoad_, false) && !answered) {
    loadOnboardingState();
  } else {
    setLoading(false);
  }
}

void OnboardingManager::publishLoad(const Result<bool>& completed) {
  if (completed) {
    setHasCompletedOnboarding(*completed);
    Log::write(u"✅ Loaded onboarding state from API: "_s + boolText(*completed));
  } else {
    Log::write(u"❌ Error loading onboarding state: "_s + completed.error().description());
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
    Log::write(u"✅ Onboarding status updated to: "_s + boolText(value));
  }
  co_return stored;
}

QCoro::Task<> OnboardingManager::completeOnboarding() {
  const auto ticket = user_.ticket();
  const auto stored = co_await updateOnboardingStatus(true);
  if (!stored && ticket.current()) {
    Log::write(u"❌ Error completing onboarding: "_s + stored.error().description());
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

}  // namespace velto
