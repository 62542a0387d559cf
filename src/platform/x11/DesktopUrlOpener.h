#pragma once

#include <QObject>

#include "platform/UrlOpener.h"

namespace velto {

// Hands the address to the desktop: xdg-open with the user's environment (core/UserEnvironment.h),
// or QDesktopServices where there is no xdg-open. A watched address goes to xdg-open, which runs
// the browser it starts until that browser ends: when xdg-open ends with an error, the browser
// refused to show the page (as the sandboxed browsers do when run as root), and its last words on
// stderr are the reason.
class DesktopUrlOpener final : public UrlOpener {
 public:
  DesktopUrlOpener() = default;
  ~DesktopUrlOpener() override;
  DesktopUrlOpener(const DesktopUrlOpener&) = delete;
  DesktopUrlOpener& operator=(const DesktopUrlOpener&) = delete;

  bool openUrl(const QUrl& url) override;
  bool openWatched(const QUrl& url, Failed failed) override;

 private:
  // The xdg-open processes still running; those left at the end are ended, the browsers they
  // started are not.
  QObject running_;
};

}  // namespace velto
