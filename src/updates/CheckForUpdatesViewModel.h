#pragma once

#include <QObject>
#include <chrono>

namespace velto {

class Scheduler;
class Updater;

// The state of the menu's "Check for Updates…" item. canCheckForUpdates follows the updater's
// (from construction on); a press that starts a check shows the progress line for
// kProgressDuration, whatever the check does meanwhile. A press while an alert waits only brings
// it forward.
class CheckForUpdatesViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
  Q_PROPERTY(bool isCheckingForUpdates READ isCheckingForUpdates NOTIFY isCheckingForUpdatesChanged)

 public:
  static constexpr std::chrono::milliseconds kProgressDuration{2000};

  CheckForUpdatesViewModel(Updater& updater, Scheduler& scheduler, QObject* parent = nullptr);

  bool canCheckForUpdates() const { return canCheckForUpdates_; }
  bool isCheckingForUpdates() const { return isCheckingForUpdates_; }

  Q_INVOKABLE void checkForUpdates();
  Q_INVOKABLE void resetCheckingState();

 signals:
  void canCheckForUpdatesChanged(bool canCheck);
  void isCheckingForUpdatesChanged(bool checking);

 private:
  Updater& updater_;
  Scheduler& scheduler_;
  bool canCheckForUpdates_ = false;
  bool isCheckingForUpdates_ = false;
};

}  // namespace velto
