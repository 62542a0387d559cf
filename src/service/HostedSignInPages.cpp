#include "service/HostedSignInPages.h"

#include "core/Log.h"
#include "core/Settings.h"
#include "platform/UrlOpener.h"

namespace velto {

using namespace Qt::StringLiterals;

HostedSignInPages::HostedSignInPages(QUrl site, UrlOpener& browser,
                                     std::chrono::milliseconds pendingFor)
    : site_(std::move(site)), browser_(browser), pendingFor_(pendingFor) {}

QUrl HostedSignInPages::pageUrl(const QUrl& site, Page page) {
  QUrl url = site;
  QString path = url.path();
  while (path.endsWith(u'/'))
    path.chop(1);
  url.setPath(path + (page == Page::signUp ? u"/signup"_s : u"/login"_s));
  return url;
}

bool HostedSignInPages::open(Page page) {
  if (!isSecureServiceUrl(site_)) {
    Log::write(u"⚠️ HostedSignInPages: The sign-in site must use https: "_s +
               Log::redactUrl(site_));
    return false;
  }
  if (!browser_.openUrl(pageUrl(site_, page))) {
    return false;
  }
  pending_ = true;
  pendingUntil_.setRemainingTime(pendingFor_);
  return true;
}

bool HostedSignInPages::isPending() const {
  return pending_ && !pendingUntil_.hasExpired();
}

bool HostedSignInPages::takePending() {
  const bool wasPending = isPending();
  pending_ = false;
  return wasPending;
}

}  // namespace velto
