#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace velto {

// Opens a web address in the user's default browser.
class UrlOpener {
 public:
  // Why the browser that was started for an address ended at once, in its own words.
  using Failed = std::function<void(const QString& reason)>;

  virtual ~UrlOpener() = default;
  // False when no browser could be asked to open it.
  virtual bool openUrl(const QUrl& url) = 0;
  // As openUrl, and calls `failed` (on a later turn, at most once) when the browser it started
  // ends with an error instead of showing the page: one that refuses to run as root, for one.
  virtual bool openWatched(const QUrl& url, Failed failed) {
    (void)failed;
    return openUrl(url);
  }
};

}  // namespace velto
