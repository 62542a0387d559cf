#pragma once

#include <QString>
#include <chrono>

#include "core/Log.h"

// The lines the update checker writes for whoever reads Velto's log: an automatic check that
// failed is told nowhere else. The tests compare against the same texts.
namespace velto::updates_log {

// `address` is already redacted.
inline Log::Line checking(const QString& address) {
  return {Log::Level::info, QStringLiteral("🔵 HttpsUpdateFeed: Checking ") + address};
}

// The menu item's check: the system's own line, with no emoji or class.
inline Log::Line checkingForUpdates() {
  return {Log::Level::info, QStringLiteral("checking for updates...")};
}

inline Log::Line updaterConfigured(std::chrono::seconds interval) {
  return {Log::Level::info,
          QStringLiteral("✨ UpdateManager: Updater configured (checks every %1 s, downloads off)")
              .arg(interval.count())};
}

inline Log::Line updateAvailable(const QString& version) {
  return {Log::Level::info, QStringLiteral("✨ Updater: Velto %1 is available").arg(version)};
}

inline Log::Line checkFailed(const QString& reason) {
  return {Log::Level::warning, QStringLiteral("⚠️ Updater: Update check failed: ") + reason};
}

// `page` is already redacted.
inline Log::Line downloadPageNotOpened(const QString& page) {
  return {Log::Level::warning,
          QStringLiteral("⚠️ Updater: Could not open the download page ") + page};
}

}  // namespace velto::updates_log
