#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QVersionNumber>
#include <chrono>
#include <functional>
#include <optional>

#include "core/Result.h"
#include "updates/AvailableUpdate.h"
#include "updates/UpdateUserDriver.h"

namespace velto {

class Scheduler;
class StateFile;
class UpdateFeed;
class UrlOpener;

// Velto's update checker. It asks the feed for the newest release and tells the user of one
// that is newer than the running version; "Download" opens the release's page in the browser.
// Nothing is downloaded or run.
//
// Once started, and while automatic checks are on, one check is due every interval after the
// last (the time kept in Velto's state as updates/lastCheckTime), but never sooner than
// kLaunchDelay after the start; the next check is one single-shot piece of work on the Scheduler.
// Every check, failed or not, manual or automatic, counts as the last. A manual check shows its
// outcome whatever it is; an automatic one shows only a newer release.
//
// One check runs at a time: canCheckForUpdates is false before start() and while the feed is
// asked. Until the user has closed what a check shows, no other check starts: a check by hand
// brings that alert forward instead.
class Updater : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

 public:
  using Clock = std::function<QDateTime()>;

  static constexpr std::chrono::milliseconds kLaunchDelay = std::chrono::seconds(30);
  static constexpr std::chrono::seconds kDefaultInterval{86400};
  static constexpr auto kLastCheckTimeKey = "updates/lastCheckTime";

  struct Ports {
    UpdateFeed& feed;
    UpdateUserDriver& userDriver;
    UrlOpener& urlOpener;
    StateFile& state;
    Scheduler& scheduler;
  };

  // `currentVersion` is the running program's; `clock` tells the wall time (the system's when
  // empty).
  Updater(Ports ports, QVersionNumber currentVersion, Clock clock = {}, QObject* parent = nullptr);
  ~Updater() override;

  // From here on checks can be made, and automatic ones are scheduled.
  void start();

  void setAutomaticallyChecksForUpdates(bool on);
  void setUpdateCheckInterval(std::chrono::seconds interval);

  bool canCheckForUpdates() const { return canCheck_; }
  // What a check showed waits for the user to close it.
  bool isShowingAlert() const { return alertOpen_; }
  // A check by hand; nothing when one runs or before start(), and the open alert brought
  // forward while one waits for the user.
  void checkForUpdates();

 signals:
  void canCheckForUpdatesChanged(bool canCheck);

 private:
  enum class Trigger { manual, automatic };

  void begin(Trigger trigger);
  QCoro::Task<> run(Trigger trigger);
  void finish(Trigger trigger, const Result<AvailableUpdate>& latest);
  void present(const UpdateAlert& alert, std::optional<QUrl> downloadPage, Trigger trigger);
  void end();
  void scheduleNextCheck();
  std::optional<QDateTime> lastUpdateCheckDate() const;
  void setCanCheck(bool canCheck);
  QDateTime now() const;

  Ports ports_;
  QVersionNumber currentVersion_;
  Clock clock_;
  bool started_ = false;
  bool automaticChecks_ = false;
  std::chrono::seconds interval_ = kDefaultInterval;
  bool checking_ = false;   // the feed is being asked
  bool alertOpen_ = false;  // what a check shows waits for the user
  bool canCheck_ = false;
  // The pending automatic check runs only while this is still the number it was posted with.
  quint64 scheduled_ = 0;
};

}  // namespace velto
