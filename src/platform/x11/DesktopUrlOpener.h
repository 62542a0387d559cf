#pragma once

#include "platform/UrlOpener.h"

namespace velto {

// Hands the address to the desktop (xdg-open and the like, through QDesktopServices).
class DesktopUrlOpener final : public UrlOpener {
 public:
  bool openUrl(const QUrl& url) override;
};

}  // namespace velto
