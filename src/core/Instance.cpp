/*
 * Derives this instance's name from VELTO_INSTANCE, replacing each character outside letters,
 * digits, '-' and '_' by '-'.
 */
#include "core/Instance.h"

namespace velto {

namespace {

bool isPlain(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'-' || c == u'_';
}

}  // namespace

QString Instance::name() {
  return nameOf(chosen());
}

QString Instance::chosen() {
  // An unset variable reads as empty, which gives the name velto; "a b" becomes a-b, so the name
  // is velto-a-b.
  QString chosen = qEnvironmentVariable("VELTO_INSTANCE");
  for (QChar& c : chosen) {
    if (!isPlain(c)) c = u'-';
  }
  return chosen;
}

QString Instance::nameOf(const QString& chosen) {
  if (chosen.isEmpty()) return QStringLiteral("velto");
  return QStringLiteral("velto-") + chosen;
}

bool Instance::isChosenName(QStringView text) {
  if (text.isEmpty()) return false;
  for (const QChar c : text) {
    if (!isPlain(c)) return false;
  }
  return true;
}

}  // namespace velto
