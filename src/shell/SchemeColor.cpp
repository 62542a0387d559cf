#include "shell/SchemeColor.h"

namespace velto::shell {

QColor schemeColor(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(Qt::white) : QColor(Qt::black);
}

QColor schemeColor() {
  return schemeColor(ui::Palette::current());
}

ColorSource paletteSource(ui::PaletteColor color, qreal opacity) {
  return [color, opacity] {
    QColor value = ui::Palette::color(color);
    value.setAlphaF(value.alphaF() * opacity);
    return value;
  };
}

}  // namespace velto::shell
