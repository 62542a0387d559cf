#pragma once

class QWidget;

namespace velto::ui {

// A window drawn by Qt's own style (a menu, a message box) takes its colours from the palette in
// the current appearance, and again on every change: Qt's default colours stay light in the
// dark appearance.
void followAppearance(QWidget* window);

}  // namespace velto::ui
