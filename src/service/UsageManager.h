#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

#include "service/UsageLimitResponse.h"
#include "service/UserScope.h"

namespace velto {

class AuthenticationManager;
class BackendAPIClient;

// The signed-in user's usage against the quota, with the summaries the workspace shows. The
// figures and the error belong to one user: they are cleared when that user leaves, and an
// answer for a user who has left is dropped. The usage is fetched again whenever a completion
// request ends at the backend.
class UsageManager : public QObject {
  Q_OBJECT
  Q_PROPERTY(std::optional<velto::UsageLimitData> usageData READ usageData NOTIFY usageDataChanged)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
  Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)
  // The summaries follow the usage data.
  Q_PROPERTY(double usagePercentage READ usagePercentage NOTIFY usageDataChanged)
  Q_PROPERTY(QString planName READ planName NOTIFY usageDataChanged)
  Q_PROPERTY(QString usageText READ usageText NOTIFY usageDataChanged)

 public:
  // The quota of a plan without a limit.
  static constexpr qint64 kUnlimitedQuota = 9007199254740991;

  UsageManager(BackendAPIClient& backend, AuthenticationManager& account);

  const std::optional<UsageLimitData>& usageData() const { return usageData_; }
  bool isLoading() const { return isLoading_; }
  const std::optional<QString>& error() const { return error_; }

  QCoro::Task<> fetchUsage();

  // The used fraction of the quota (0.5 is half), not clamped; 0 without data or quota.
  double usagePercentage() const;
  QString planName() const;
  QString usageText() const;

 signals:
  void usageDataChanged(const std::optional<velto::UsageLimitData>& usageData);
  void isLoadingChanged(bool isLoading);
  void errorChanged(const std::optional<QString>& error);

 private:
  void setUsageData(std::optional<UsageLimitData> value);
  void setLoading(bool value);
  void setError(std::optional<QString> value);

  BackendAPIClient& backend_;
  std::optional<UsageLimitData> usageData_;
  bool isLoading_ = false;
  std::optional<QString> error_;
  UserScope user_;
};

}  // namespace velto
