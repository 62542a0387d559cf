#include "updates/UpdateManager.h"

#include "core/Log.h"
#include "updates/LogLines.h"

namespace velto {

using namespace Qt::StringLiterals;

UpdateManager::UpdateManager(Updater::Ports ports, QVersionNumber currentVersion,
                             Updater::Clock clock, QObject* parent)
    : QObject(parent), updater_(ports, std::move(currentVersion), std::move(clock)) {
  updater_.start();
  configureUpdater();
}

void UpdateManager::configureUpdater() {
  updater_.setAutomaticallyChecksForUpdates(true);
  updater_.setUpdateCheckInterval(kUpdateCheckInterval);
  // Velto has no automatic downloads to turn off: the updater never downloads.
  Log::write(updates_log::updaterConfigured(kUpdateCheckInterval));
}

}  // namespace velto
