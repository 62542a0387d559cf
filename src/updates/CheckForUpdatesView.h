#pragma once

#include <QAction>

namespace velto {

class CheckForUpdatesViewModel;
class Scheduler;
class Updater;

// The menu item "Check for Updates…": it starts a check by hand, is disabled while the updater
// cannot check, and reads "Checking for updates..." (disabled) for a moment after a press.
class CheckForUpdatesView : public QAction {
  Q_OBJECT

 public:
  CheckForUpdatesView(Updater& updater, Scheduler& scheduler, QObject* parent = nullptr);

  CheckForUpdatesViewModel& viewModel() { return *viewModel_; }

 private:
  void refresh();

  CheckForUpdatesViewModel* viewModel_;
};

}  // namespace velto
