#include "service/OnboardingManager.h"

#include <QPointer>
#include <QTimer>

#include "core/Json.h"
#include "core/Log.h"
#include "service/APIError.h"
#include "service/AuthenticationManager.h"
#include "service/BackendAPIClient.h"
#include "service/BackendAPIError.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

const QString kCompletedKey = u"has_completed_onboarding"_s;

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

Result<OnboardingStatusResponse> OnboardingStatusResponse::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  OnboardingStatusResponse response{.data = reader.required<OnboardingStatusData>(u"data"_s)};
  return reader.finish(response);
}

QJsonObject OnboardingStatusResponse::toJson() const {
  return {{u"data"_s, data.toJson()}};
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
    : backend_(backend) {
  connect(&account, &AuthenticationManager::signedInUserChanged, this,
          &OnboardingManager::signedInUserChanged);
  QTimer::singleShot(0, this, [this] { loadOnboardingState(); });
}

void OnboardingManager::signedInUserChanged(const std::optional<QString>& userId) {
  if (!userId) {
    setHasCompletedOnboarding(false);
    return;
  }
  // The load that runs now may have started before this user's session was there.
  if (isLoading_) {
    reloadAfterLoad_ = true;
    return;
  }
  loadOnboardingState();
}

QCoro::Task<> OnboardingManager::loadOnboardingState() {
  QPointer<OnboardingManager> self(this);
  setLoading(true);
  setError(std::nullopt);

  auto response =
      co_await backend_.send({"GET"_ba, ApiPath(u"/onboarding-status"_s), std::nullopt});
  if (!self) {
    co_return;
  }
  Result<bool> completed = response ? Result<bool>(false) : fail(response.error());
  if (response) {
    switch (response->statusCode) {
      case 200: {
        auto decoded = json::decodeBytes<OnboardingStatusResponse>(response->body);
        completed =
            decoded ? Result<bool>(decoded->data.hasCompletedOnboarding) : fail(decoded.error());
        break;
      }
      case 401:
        completed = fail(BackendAPIError::unauthorized());
        break;
      case 403:
        completed = fail(BackendAPIError::forbidden());
        break;
      case 500: {
        const auto detail = APIError::fromBody(response->body);
        completed = fail(BackendAPIError::serverError(
            detail ? detail->message : u"Failed to retrieve onboarding status"_s));
        break;
      }
      default:
        completed = fail(BackendAPIError::unexpectedStatusCode(response->statusCode));
    }
  }

  if (completed) {
    setHasCompletedOnboarding(*completed);
    Log::write(u"✅ Loaded onboarding state from API: "_s + boolText(*completed));
  } else {
    Log::write(u"❌ Error loading onboarding state: "_s + completed.error().description());
    setError(completed.error().description());
    setHasCompletedOnboarding(false);
  }
  setLoading(false);

  if (std::exchange(reloadAfterLoad_, false) && !completed) {
    loadOnboardingState();
  }
}

QCoro::Task<Result<>> OnboardingManager::updateOnboardingStatus(bool value) {
  QPointer<OnboardingManager> self(this);
  auto response = co_await backend_.send(
      {"POST"_ba, ApiPath(u"/onboarding-status"_s), UpdateOnboardingRequest{value}.toJson()});
  if (!response) {
    co_return fail(response.error());
  }
  switch (response->statusCode) {
    case 200:
      if (self) {
        setHasCompletedOnboarding(value);
        Log::write(u"✅ Onboarding status updated to: "_s + boolText(value));
      }
      co_return Result<>{};
    case 400: {
      auto detail = json::decodeBytes<APIError>(response->body);
      if (!detail) {
        co_return fail(detail.error());
      }
      co_return fail(BackendAPIError::invalidRequest(detail->error.message, detail->error.details));
    }
    case 401:
      co_return fail(BackendAPIError::unauthorized());
    case 403:
      co_return fail(BackendAPIError::forbidden());
    case 500: {
      const auto detail = APIError::fromBody(response->body);
      co_return fail(BackendAPIError::serverError(
          detail ? detail->message : u"Failed to update onboarding status"_s));
    }
    default:
      co_return fail(BackendAPIError::unexpectedStatusCode(response->statusCode));
  }
}

QCoro::Task<> OnboardingManager::completeOnboarding() {
  QPointer<OnboardingManager> self(this);
  auto stored = co_await updateOnboardingStatus(true);
  if (!stored && self) {
    Log::write(u"❌ Error completing onboarding: "_s + stored.error().description());
    setError(stored.error().description());
  }
}

void OnboardingManager::setHasCompletedOnboarding(bool value) {
  hasCompletedOnboarding_ = value;
  emit hasCompletedOnboardingChanged(value);
}

void OnboardingManager::setLoading(bool value) {
  isLoading_ = value;
  emit isLoadingChanged(value);
}

void OnboardingManager::setError(std::optional<QString> value) {
  error_ = std::move(value);
  emit errorChanged(error_);
}

}  // namespace velto
