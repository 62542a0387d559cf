/*
 * Derives the scheme colour from one black and white tint, for a given or the current appearance.
 */
#include "shell/SchemeColor.h"

namespace velto::shell {

QColor schemeColor(Appearance appearance) {
  return schemeTint().value(appearance);
}

ui::Tint schemeTint() {
  return {QColor(Qt::black), QColor(Qt::white)};
}

QColor schemeColor() {
  return schemeColor(ui::Palette::current());
}

}  // namespace velto::shell
