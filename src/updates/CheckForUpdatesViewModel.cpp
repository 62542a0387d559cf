#include "updates/CheckForUpdatesViewModel.h"

#include "core/Log.h"
#include "core/Published.h"
#include "core/Scheduler.h"
#include "updates/LogLines.h"
#include "updates/Updater.h"

namespace velto {

using namespace Qt::StringLiterals;

CheckForUpdatesViewModel::CheckForUpdatesViewModel(Updater& updater, Scheduler& scheduler,
                                                   QObject* parent)
    : QObject(parent), updater_(updater), scheduler_(scheduler) {
  canCheckForUpdates_ = updater_.canCheckForUpdates();
  connect(&updater_, &Updater::canCheckForUpdatesChanged, this, [this](bool canCheck) {
    publish(this, canCheckForUpdates_, canCheck,
            &CheckForUpdatesViewModel::canCheckForUpdatesChanged);
  });
}

void CheckForUpdatesViewModel::checkForUpdates() {
  // An alert waits for the user: the press brings it forward, and no check runs that a progress
  // line would stand for.
  if (updater_.isShowingAlert()) {
    updater_.checkForUpdates();
    return;
  }
  publish(this, isCheckingForUpdates_, true,
          &CheckForUpdatesViewModel::isCheckingForUpdatesChanged);
  Log::write(updates_log::checkingForUpdates());
  updater_.checkForUpdates();
  scheduler_.postDelayed(this, kProgressDuration, [this] { resetCheckingState(); });
}

void CheckForUpdatesViewModel::resetCheckingState() {
  publish(this, isCheckingForUpdates_, false,
          &CheckForUpdatesViewModel::isCheckingForUpdatesChanged);
}

}  // namespace velto
