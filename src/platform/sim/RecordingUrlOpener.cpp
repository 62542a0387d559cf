#include "platform/sim/RecordingUrlOpener.h"

namespace velto {

bool RecordingUrlOpener::openUrl(const QUrl& url) {
  requested_.append(url);
  return !refusing_;
}

}  // namespace velto
