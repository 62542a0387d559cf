#pragma once

#include "platform/UrlOpener.h"

namespace velto {

// Hands the address to the desktop: xdg-open with the user's environment (core/UserEnvironment.h),
// or QDesktopServices where there is no xdg-open.
class DesktopUrlOpener final : public UrlOpener {
 public:
  bool openUrl(const QUrl& url) override;
};

}  // namespace velto
