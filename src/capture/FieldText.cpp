#include "capture/FieldText.h"

namespace velto {

namespace {

QString comparable(QString text) {
  text.replace(QChar(0x2028), u'\n');
  text.remove(u'\r');
  while (text.endsWith(u'\n')) text.chop(1);
  return text;
}

}  // namespace

bool sameCharacters(QString a, QString b) {
  return comparable(std::move(a)) == comparable(std::move(b));
}

}  // namespace velto
