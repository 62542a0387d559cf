#pragma once

#include <QRect>
#include <optional>

class QScreen;
class QWidget;

namespace velto::ui {

// The screen that holds the most of a window (its geometry on the desktop); the primary screen
// for none, or for a window on no screen. Null without screens.
QScreen* screenOf(const std::optional<QRect>& window);

// Keeps the window, with the frame the window manager gives it, inside the work area of its
// screen (the screen less its panels): a window taller or wider than the work area is made
// smaller (below a least size it was given, fixed or not), one that reaches past its edge is moved
// in. Its content must be able to shrink (a scroll area).
void keepInsideWorkArea(QWidget* window);

}  // namespace velto::ui
