#pragma once

#include <QList>
#include <optional>

#include "platform/UrlOpener.h"

namespace velto {

// Opens nothing: records every address it is asked to open, for tests. Told to refuse, it
// answers false as a desktop without a browser does (and still records the address). Told a
// browser's last words, it starts that browser, which ends at once with them, for every watched
// address.
class RecordingUrlOpener final : public UrlOpener {
 public:
  bool openUrl(const QUrl& url) override;
  bool openWatched(const QUrl& url, Failed failed) override;

  const QList<QUrl>& requestedUrls() const { return requested_; }
  void setRefusing(bool refusing) { refusing_ = refusing; }
  void setBrowserFailing(std::optional<QString> lastWords) { failing_ = std::move(lastWords); }

 private:
  QList<QUrl> requested_;
  bool refusing_ = false;
  std::optional<QString> failing_;
};

}  // namespace velto
