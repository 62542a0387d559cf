#pragma once

class QWidget;

namespace velto::ui {

// The user asked for the window: shown, raised and given the keyboard.
void bringForward(QWidget* window);

// Velto shows the window on its own (a notice, a window a service asks for): raised, but the keys
// stay in the window the user types in, and it blocks no other window. A click gives it the keys.
void showUnasked(QWidget* window);

}  // namespace velto::ui
