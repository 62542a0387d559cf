#pragma once

#include <QUrl>

namespace velto {

// Opens a web address in the user's default browser.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // False when no browser could be asked to open it.
  virtual bool openUrl(const QUrl& url) = 0;
};

}  // namespace velto
