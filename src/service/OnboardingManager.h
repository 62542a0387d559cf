#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

#include "core/Result.h"
#include "service/ResponseEnvelope.h"
#include "service/UserScope.h"

namespace velto {

class AuthenticationManager;
class BackendAPIClient;

struct OnboardingStatusData {
  bool hasCompletedOnboarding = false;
  static Result<OnboardingStatusData> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
};

using OnboardingStatusResponse = ResponseEnvelope<OnboardingStatusData>;

struct UpdateOnboardingRequest {
  bool hasCompletedOnboarding = false;
  static Result<UpdateOnboardingRequest> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
};

// Whether the signed-in user has finished onboarding, as the backend remembers it. Loaded when
// the manager is created and again whenever a user signs in; reset when the session ends. One
// load runs at a time: a sign-in during a load loads again after it, and an answer for a user
// who has left is dropped.
class OnboardingManager : public QObject {
  Q_OBJECT
  Q_PROPERTY(
      bool hasCompletedOnboarding READ hasCompletedOnboarding NOTIFY hasCompletedOnboardingChanged)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
  Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)

 public:
  OnboardingManager(BackendAPIClient& backend, AuthenticationManager& account);

  bool hasCompletedOnboarding() const { return hasCompletedOnboarding_; }
  bool isLoading() const { return isLoading_; }
  const std::optional<QString>& error() const { return error_; }

  QCoro::Task<> loadOnboardingState();
  QCoro::Task<Result<>> updateOnboardingStatus(bool value);
  QCoro::Task<> completeOnboarding();

 signals:
  void hasCompletedOnboardingChanged(bool hasCompletedOnboarding);
  void isLoadingChanged(bool isLoading);
  void errorChanged(const std::optional<QString>& error);

 private:
  void signedInUserChanged(const std::optional<QString>& userId);
  void clearUserState();
  void publishLoad(const Result<bool>& completed);
  void setHasCompletedOnboarding(bool value);
  void setLoading(bool value);
  void setError(std::optional<QString> value);

  BackendAPIClient& backend_;
  bool hasCompletedOnboarding_ = false;
  bool isLoading_ = true;
  std::optional<QString> error_;
  bool reloadAfterLoad_ = false;  // a user signed in while a load was running
  UserScope user_;
};

}  // namespace velto
