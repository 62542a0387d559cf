/*
 * Runs the update check cycle. begin() marks a check as in flight and starts run(), which awaits
 * the feed and hands the outcome to finish(). finish() records the check time, then either ends
 * quietly or has present() show an alert; the user's answer calls end(), which reschedules. The
 * flags started_, checking_ and alertOpen_ gate every way in, and scheduled_ is a generation
 * number that voids any automatic check posted before it last changed. No check runs until start()
 * has been called.
 */
#include "updates/Updater.h"

#include <QPointer>
#include <algorithm>

#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/StateFile.h"
#include "platform/UrlOpener.h"
#include "updates/LogLines.h"
#include "updates/UpdateFeed.h"

namespace velto {

using namespace Qt::StringLiterals;

Updater::Updater(Ports ports, QVersionNumber currentVersion, Clock clock, QObject* parent)
    : QObject(parent),
      ports_(ports),
      currentVersion_(std::move(currentVersion)),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })) {
  Q_ASSERT(!currentVersion_.isNull());
}

Updater::~Updater() = default;

void Updater::start() {
  // A second call does nothing, so the start-up delay is counted from the first call only.
  if (started_) return;
  started_ = true;
  // canCheck turns true here unless a check is already in flight.
  setCanCheck(!checking_);
  scheduleNextCheck();
}

void Updater::setAutomaticallyChecksForUpdates(bool on) {
  automaticChecks_ = on;
  // Rescheduling bumps the generation, so a check posted under the old setting is dropped; with
  // automatic checks off, nothing new is posted.
  scheduleNextCheck();
}

void Updater::setUpdateCheckInterval(std::chrono::seconds interval) {
  interval_ = interval;
  // The new interval takes effect at once: the pending check is dropped and re-posted with a delay
  // worked out from it.
  scheduleNextCheck();
}

void Updater::checkForUpdates() {
  // The user asks again while an alert waits for them (it may be behind other windows): it
  // comes forward; no other check starts.
  if (alertOpen_) {
    // The open alert only comes to the front; the check time is not touched and no feed request is
    // made.
    ports_.userDriver.bringForward();
    return;
  }
  begin(Trigger::manual);
}

std::optional<QDateTime> Updater::lastUpdateCheckDate() const {
  // A missing or malformed stored value gives an invalid date, and so nullopt; scheduling then
  // waits only the launch delay.
  const QDateTime last =
      QDateTime::fromString(ports_.state.value(kLastCheckTimeKey), Qt::ISODateWithMs);
  if (!last.isValid()) return std::nullopt;
  return last;
}

void Updater::begin(Trigger trigger) {
  if (!started_ || checking_ || alertOpen_) return;
  checking_ = true;
  // A manual check also voids a pending automatic one, so the two never both reach the feed.
  ++scheduled_;  // the check that ends this one schedules the next
  setCanCheck(false);
  // The returned task is not awaited: the coroutine runs on its own and calls finish() when the
  // feed answers.
  run(trigger);
}

QCoro::Task<> Updater::run(Trigger trigger) {
  const QPointer<Updater> self(this);
  const Result<AvailableUpdate> latest = co_await ports_.feed.latest();
  // The Updater may be destroyed while the feed is still answering; the guard keeps finish() from
  // running on a dead object.
  if (!self) co_return;
  finish(trigger, latest);
}

void Updater::finish(Trigger trigger, const Result<AvailableUpdate>& latest) {
  // Stamped first, for failures too, so a failing feed is asked again only after a full interval.
  ports_.state.setValue(kLastCheckTimeKey, now().toString(Qt::ISODateWithMs));
  const QString current = currentVersion_.toString();
  if (!latest) {
    Log::write(updates_log::checkFailed(latest.error().description()));
    // A failed automatic check is only logged; the user sees nothing.
    if (trigger == Trigger::automatic) return end();
    return present({UpdateAlert::Kind::error,
                    u"Update Error!"_s,
                    u"Velto could not check for updates: "_s + latest.error().description(),
                    {}},
                   std::nullopt, trigger);
  }
  if (isNewerRelease(latest->version, currentVersion_)) {
    const QString available = latest->version.toString();
    Log::write(updates_log::updateAvailable(available));
    return present(
        {UpdateAlert::Kind::updateAvailable, u"A new version of Velto is available!"_s,
         u"Velto %1 is available — you have %2."_s.arg(available, current), latest->notes},
        latest->pageUrl, trigger);
  }
  // An automatic check that finds nothing newer shows nothing and goes straight to scheduling the
  // next one.
  if (trigger == Trigger::automatic) return end();
  present({UpdateAlert::Kind::upToDate,
           u"You're up to date!"_s,
           u"Velto %1 is currently the newest version available."_s.arg(current),
           {}},
          std::nullopt, trigger);
}

void Updater::present(const UpdateAlert& alert, std::optional<QUrl> downloadPage, Trigger trigger) {
  const QPointer<Updater> self(this);
  checking_ = false;
  alertOpen_ = true;
  // The check stays enabled while the alert waits, so a manual check can bring that alert forward.
  setCanCheck(started_);
  // The driver may answer after the Updater is gone; the QPointer makes that answer a no-op.
  const auto answered = [self, downloadPage](UpdateUserDriver::Answer answer) {
    if (!self) return;
    // Only "Download" on an alert that has a page opens it; a failure to open is logged with the
    // URL redacted, and the cycle still ends.
    if (answer == UpdateUserDriver::Answer::download && downloadPage &&
        !self->ports_.urlOpener.openUrl(*downloadPage)) {
      Log::write(updates_log::downloadPageNotOpened(Log::redactUrl(*downloadPage)));
    }
    self->end();
  };
  // Only a manual check's alert is shown as asked for, taking the keyboard.
  ports_.userDriver.show(alert, trigger == Trigger::manual, answered);
}

void Updater::end() {
  checking_ = false;
  alertOpen_ = false;
  // canCheck follows started_, so it stays false if end() runs before start().
  setCanCheck(started_);
  scheduleNextCheck();
}

void Updater::scheduleNextCheck() {
  // Bumped on every call, even when returning early, so turning checks off or starting one cancels
  // the pending post.
  ++scheduled_;  // drops the pending check
  if (!started_ || !automaticChecks_ || checking_ || alertOpen_) return;
  using std::chrono::milliseconds;
  milliseconds delay = kLaunchDelay;
  if (const auto last = lastUpdateCheckDate()) {
    // Milliseconds until one interval after the last check. With a one-day interval, a check 23
    // hours ago gives one hour; 25 hours ago gives a negative value, lifted to 30 seconds; a clock
    // set back two days before the last check gives three days, capped at one.
    const milliseconds due(now().msecsTo(last->addSecs(interval_.count())));
    // Never sooner than the launch delay; never later than one interval, also when the clock
    // has been set back past the last check.
    delay = std::max(kLaunchDelay, std::min<milliseconds>(due, interval_));
  }
  // The post carries the generation it was made with; any later bump makes it a no-op when it
  // fires.
  ports_.scheduler.postDelayed(this, delay, [this, generation = scheduled_] {
    if (generation == scheduled_) begin(Trigger::automatic);
  });
}

void Updater::setCanCheck(bool canCheck) {
  // The signal is emitted only on a real change.
  if (canCheck == canCheck_) return;
  canCheck_ = canCheck;
  emit canCheckForUpdatesChanged(canCheck_);
}

QDateTime Updater::now() const {
  return clock_();
}

}  // namespace velto
