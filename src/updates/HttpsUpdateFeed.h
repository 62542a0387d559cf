#pragma once

#include <chrono>

#include "updates/UpdateFeed.h"

class QNetworkAccessManager;

namespace velto {

class Settings;

// The feed at the setting updates/feedUrl, over https (plain http only on a loopback address,
// where tests serve it). A feed that is unset or not https is a ConfigurationError and nothing
// is sent. The answer must be a 200 of at most kMaxBytes of strict JSON within the time-out;
// redirects are followed only within the feed's own origin.
class HttpsUpdateFeed final : public UpdateFeed {
 public:
  static constexpr qint64 kMaxBytes = 64 * 1024;
  static constexpr std::chrono::milliseconds kTimeout = std::chrono::seconds(30);

  HttpsUpdateFeed(QNetworkAccessManager& network, const Settings& settings,
                  std::chrono::milliseconds timeout = kTimeout);

  QCoro::Task<Result<AvailableUpdate>> latest() override;

 private:
  QNetworkAccessManager& network_;
  const Settings& settings_;
  std::chrono::milliseconds timeout_;
};

}  // namespace velto
