#pragma once

#include <QColor>
#include <functional>

#include "core/Color.h"
#include "ui/Palette.h"

namespace velto::shell {

// A colour looked up when it is drawn, so that it follows the appearance.
using ColorSource = std::function<QColor()>;

// The colour of the welcome texts: white in the dark appearance, black in the light one.
QColor schemeColor(Appearance appearance);
QColor schemeColor();

// The palette colour in the appearance the views follow, at an opacity.
ColorSource paletteSource(ui::PaletteColor color, qreal opacity = 1.0);

}  // namespace velto::shell
