#include "shell/SchemeColor.h"

namespace velto::shell {

QColor schemeColor(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(Qt::white) : QColor(Qt::black);
}

QColor schemeColor() {
  return schemeColor(ui::Palette::current());
}

}  // namespace velto::shell
