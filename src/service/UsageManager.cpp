#include "service/UsageManager.h"

#include "core/Published.h"
#include "service/AuthenticationManager.h"
#include "service/BackendAPIClient.h"

namespace velto {

using namespace Qt::StringLiterals;

UsageManager::UsageManager(BackendAPIClient& backend, AuthenticationManager& account)
    : backend_(backend), user_(account, this, [this] {
        setUsageData(std::nullopt);
        setError(std::nullopt);
      }) {
  // A prompt counts against the quota, and one refused for the limit shows the count was stale.
  connect(&backend, &BackendAPIClient::usageMayHaveChanged, this, [this] { fetchUsage(); });
}

QCoro::Task<> UsageManager::fetchUsage() {
  const auto ticket = user_.ticket();
  setLoading(true);
  setError(std::nullopt);
  const auto usage = co_await backend_.fetchUsageLimits();
  if (!ticket.alive()) {
    co_return;
  }
  if (ticket.current()) {
    if (usage) {
      setUsageData(*usage);
    } else {
      setError(usage.error().description());
    }
  }
  setLoading(false);
}

double UsageManager::usagePercentage() const {
  if (!usageData_ || usageData_->quota < 1) {
    return 0;
  }
  return static_cast<double>(usageData_->currentUsage) / static_cast<double>(usageData_->quota);
}

QString UsageManager::planName() const {
  return usageData_ && usageData_->quota == kUnlimitedQuota ? u"Pro"_s : u"Free plan"_s;
}

QString UsageManager::usageText() const {
  const qint64 used = usageData_ ? usageData_->currentUsage : 0;
  if (usageData_ && usageData_->quota == kUnlimitedQuota) {
    return u"%1 veltos used"_s.arg(used);
  }
  return u"%1/%2 veltos used"_s.arg(used).arg(usageData_ ? usageData_->quota : 0);
}

void UsageManager::setUsageData(std::optional<UsageLimitData> value) {
  publish(this, usageData_, std::move(value), &UsageManager::usageDataChanged);
}

void UsageManager::setLoading(bool value) {
  publish(this, isLoading_, value, &UsageManager::isLoadingChanged);
}

void UsageManager::setError(std::optional<QString> value) {
  publish(this, error_, std::move(value), &UsageManager::errorChanged);
}

}  // namespace velto
