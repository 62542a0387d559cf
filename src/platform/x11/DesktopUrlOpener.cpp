#include "platform/x11/DesktopUrlOpener.h"

#include <QDesktopServices>

namespace velto {

bool DesktopUrlOpener::openUrl(const QUrl& url) {
  return QDesktopServices::openUrl(url);
}

}  // namespace velto
