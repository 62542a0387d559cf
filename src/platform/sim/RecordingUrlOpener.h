#pragma once

#include <QList>

#include "platform/UrlOpener.h"

namespace velto {

// Opens nothing: records every address it is asked to open, for tests. Told to refuse, it
// answers false as a desktop without a browser does (and still records the address).
class RecordingUrlOpener final : public UrlOpener {
 public:
  bool openUrl(const QUrl& url) override;

  const QList<QUrl>& requestedUrls() const { return requested_; }
  void setRefusing(bool refusing) { refusing_ = refusing; }

 private:
  QList<QUrl> requested_;
  bool refusing_ = false;
};

}  // namespace velto
