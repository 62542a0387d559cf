/*
 * Sizes the floating window to kSize and places it at the origin.
 */
#include "ui/FloatingWindow.h"

namespace velto::ui {

FloatingWindow::FloatingWindow(WindowPlacement& placement, QWidget* parent)
    : RoundedWindow(placement, parent) {
  resize(kSize);
  move(0, 0);
}

}  // namespace velto::ui
