/*
 * Opens the hosted sign-up and sign-in pages and tracks one pending sign-in through Attempt states
 * that other code watches. open() marks the sign-in pending and starts a scheduler time-out;
 * takePending() ends it once. The counter opened_ ties each time-out and browser report to the
 * page that caused it, so that only the latest one changes the state.
 */
#include "service/HostedSignInPages.h"

#include <QPointer>

#include "core/Log.h"
#include "core/Published.h"
#include "core/Settings.h"
#include "platform/UrlOpener.h"
#include "service/LogLines.h"

namespace velto {

using namespace Qt::StringLiterals;

HostedSignInPages::HostedSignInPages(QUrl site, UrlOpener& browser, QUrl callback,
                                     std::chrono::milliseconds pendingFor, Scheduler& scheduler,
                                     QObject* parent)
    : QObject(parent),
      site_(std::move(site)),
      browser_(browser),
      callback_(std::move(callback)),
      pendingFor_(pendingFor),
      scheduler_(scheduler) {}

QUrl HostedSignInPages::pageUrl(const QUrl& site, Page page, const QUrl& callback) {
  QUrl url = site;
  QString path = url.path();
  while (path.endsWith(u'/'))
    path.chop(1);
  // Example: site path "/app/" becomes "/app/login" for sign-in or "/app/signup" for sign-up,
  // whatever trailing slashes it had.
  url.setPath(path + (page == Page::signUp ? u"/signup"_s : u"/login"_s));
  // The installed Velto's pages keep the address they always had.
  if (callback != SignInCallback::forInstance({})) {
    url.setQuery(u"redirect_to="_s + QString::fromLatin1(QUrl::toPercentEncoding(
                                         callback.toString(QUrl::FullyEncoded))));
  }
  return url;
}

bool HostedSignInPages::open(Page page) {
  if (!isSecureServiceUrl(site_)) {
    Log::write(service_log::signInSiteNotHttps(Log::redactUrl(site_)));
    return false;
  }
  const QUrl address = pageUrl(site_, page, callback_);
  // Each open gets a new number; the time-out and browser callbacks below compare it with opened_
  // and do nothing once a newer page has been opened.
  const quint64 opened = ++opened_;
  // The user may still open the page by hand: its link is awaited all the same.
  pending_ = true;
  // Only the last page's wait runs out.
  scheduler_.postDelayed(this, pendingFor_, [this, opened] {
    // A taken sign-in (pending_ false) or a newer page leaves this wait without effect.
    if (opened != opened_ || !pending_) return;
    pending_ = false;
    setAttempt({.stage = Attempt::Stage::noLinkCame});
  });
  QPointer<HostedSignInPages> self(this);
  // Holds a QPointer, since the browser may report its end after this object is gone.
  const auto browserFailed = [self, opened, address](const QString& reason) {
    if (!self || opened != self->opened_ || !self->isPending()) return;
    Log::write(service_log::browserEndedAtOnce(reason));
    self->setAttempt(
        {.stage = Attempt::Stage::browserFailed, .address = address, .reason = reason});
  };
  if (browser_.openWatched(address, browserFailed)) {
    setAttempt({.stage = Attempt::Stage::waiting, .address = address});
  } else {
    // The failure reported here still leaves the sign-in pending, so a link from a page opened by
    // hand is taken.
    browserFailed(tr("No browser could be started"));
  }
  return true;
}

bool HostedSignInPages::isPending() const {
  return pending_;
}

bool HostedSignInPages::takePending() {
  const bool wasPending = isPending();
  if (wasPending) {
    pending_ = false;
    // Resets the attempt to none, which publishes a change only when it was not already none.
    setAttempt({});
  }
  return wasPending;
}

void HostedSignInPages::setAttempt(Attempt attempt) {
  // Equal attempts are not republished, so listeners hear each state change once.
  if (attempt == attempt_) return;
  publish(this, attempt_, std::move(attempt), &HostedSignInPages::attemptChanged);
}

}  // namespace velto
