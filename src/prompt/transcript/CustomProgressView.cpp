/*
 * Configures an ArcSpinner: 10 px square, radius (10 − 1.5) / 2 = 4.25 so the 1.5 px stroke stays
 * inside, a sweep of 252 degrees, colour read from the palette at paint time.
 */
#include "prompt/transcript/CustomProgressView.h"

#include "ui/Palette.h"

namespace velto {

CustomProgressView::CustomProgressView(QWidget* parent)
    : ArcSpinner({.side = kSide,
                  .radius = (kSide - 1.5) / 2.0,
                  .line = 1.5,
                  .sweep = 0.7 * 360,
                  .turn = std::chrono::milliseconds(kTurnMs),
                  .color =
                      [](const QWidget&) {
                        return ui::Palette::color(ui::PaletteColor::borderOutline);
                      }},
                 parent) {}

}  // namespace velto
