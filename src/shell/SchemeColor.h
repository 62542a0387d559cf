#pragma once

#include <QColor>
#include <functional>

#include "core/Color.h"
#include "ui/Label.h"
#include "ui/Palette.h"

namespace velto::shell {

using ui::ColorSource;
using ui::paletteSource;

// The colour of the welcome texts: white in the dark appearance, black in the light one.
QColor schemeColor(Appearance appearance);
QColor schemeColor();
ui::Tint schemeTint();

}  // namespace velto::shell
