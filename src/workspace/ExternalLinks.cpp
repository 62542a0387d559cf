#include "workspace/ExternalLinks.h"

using namespace Qt::StringLiterals;

namespace velto {

bool isOpenableExternalUrl(const QUrl& url) {
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == "http"_L1 || scheme == "https"_L1) return !url.host().isEmpty();
  return scheme == "mailto"_L1 && !url.path().isEmpty();
}

}  // namespace velto
