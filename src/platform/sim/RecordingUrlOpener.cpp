/*
 * Records every address it is asked to open, and can refuse or report a browser that fails.
 */
#include "platform/sim/RecordingUrlOpener.h"

#include <QTimer>

namespace velto {

bool RecordingUrlOpener::openUrl(const QUrl& url) {
  requested_.append(url);
  return !refusing_;
}

bool RecordingUrlOpener::openWatched(const QUrl& url, Failed failed) {
  const bool opened = openUrl(url);
  // A refused open reports no failure; the reason is copied now, so a later setBrowserFailing()
  // does not change it.
  if (opened && failing_) {
    QTimer::singleShot(0, [failed = std::move(failed), reason = *failing_] { failed(reason); });
  }
  return opened;
}

}  // namespace velto
