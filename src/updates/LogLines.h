#pragma once

#include <QString>
#include <chrono>

// The lines the update checker writes for whoever reads Velto's log: an automatic check that
// failed is told nowhere else. The tests compare against the same texts.
namespace velto::updates_log {

inline QString updaterConfigured(std::chrono::seconds interval) {
  return QStringLiteral("✨ UpdateManager: Updater configured (checks every %1 s, downloads off)")
      .arg(interval.count());
}

inline QString updateAvailable(const QString& version) {
  return QStringLiteral("✨ Updater: Velto %1 is available").arg(version);
}

inline QString checkFailed(const QString& reason) {
  return QStringLiteral("⚠️ Updater: Update check failed: ") + reason;
}

// `page` is already redacted.
inline QString downloadPageNotOpened(const QString& page) {
  return QStringLiteral("⚠️ Updater: Could not open the download page ") + page;
}

}  // namespace velto::updates_log
