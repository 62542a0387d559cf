#include "core/Instance.h"

namespace velto {

QString Instance::name() {
  QString chosen = qEnvironmentVariable("VELTO_INSTANCE");
  if (chosen.isEmpty()) return QStringLiteral("velto");
  for (QChar& c : chosen) {
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                       (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
    if (!plain) c = u'-';
  }
  return QStringLiteral("velto-") + chosen;
}

}  // namespace velto
