#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

#include "core/Result.h"
#include "core/Scheduler.h"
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
// who has left is dropped. A load that fails leaves the status unknown (loadFailed), not "not
// onboarded": the manager loads again after growing pauses (kFirstRetryPause, doubled up to
// kLongestRetryPause), and at once when the backend answers another request again, until the
// status comes or the user leaves.
class OnboardingManager : public QObject {
  Q_OBJECT
  Q_PROPERTY(
      bool hasCompletedOnboarding READ hasCompletedOnboarding NOTIFY hasCompletedOnboardingChanged)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
  Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY loadFailedChanged)

 public:
  static constexpr std::chrono::milliseconds kFirstRetryPause{1000};
  static constexpr std::chrono::milliseconds kLongestRetryPause{60'000};

  OnboardingManager(BackendAPIClient& backend, AuthenticationManager& account,
                    Scheduler& scheduler = QtScheduler::shared());

  bool hasCompletedOnboarding() const { return hasCompletedOnboarding_; }
  bool isLoading() const { return isLoading_; }
  const std::optional<QString>& error() const { return error_; }
  // The signed-in user's status could not be loaded (hasCompletedOnboarding means nothing then);
  // it stays so while the loads that retry it run.
  bool loadFailed() const { return loadFailed_; }

  QCoro::Task<> loadOnboardingState();
  QCoro::Task<Result<>> updateOnboardingStatus(bool value);
  QCoro::Task<> completeOnboarding();

 signals:
  void hasCompletedOnboardingChanged(bool hasCompletedOnboarding);
  void isLoadingChanged(bool isLoading);
  void errorChanged(const std::optional<QString>& error);
  void loadFailedChanged(bool loadFailed);

 private:
  void signedInUserChanged(const std::optional<QString>& userId);
  void clearUserState();
  void publishLoad(const Result<bool>& completed);
  void setHasCompletedOnboarding(bool value);
  void setLoading(bool value);
  void setError(std::optional<QString> value);
  void setLoadFailed(bool value);
  void retryLater();
  void retryNow();

  BackendAPIClient& backend_;
  AuthenticationManager& account_;
  Scheduler& scheduler_;
  bool hasCompletedOnboarding_ = false;
  bool isLoading_ = true;
  std::optional<QString> error_;
  bool reloadAfterLoad_ = false;  // a user signed in while a load was running
  bool loadFailed_ = false;
  std::chrono::milliseconds retryPause_{0};  // the last pause before a retry; 0: none yet
  quint64 retryRound_ = 0;                   // moves on when a scheduled retry is no longer due
  UserScope user_;
};

}  // namespace velto
