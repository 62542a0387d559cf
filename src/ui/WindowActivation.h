#pragma once

class QWidget;

namespace velto::ui {

// The user asked for the window: shown, raised and given the keyboard.
void bringForward(QWidget* window);

// Velto shows the window on its own (a notice, a window a service asks for): raised, but the keys
// stay in the window the user types in, and it blocks no other window. A click gives it the keys.
void showUnasked(QWidget* window);

// Called for a dialog or message box Velto opens, before it shows: while one of Velto's windows
// that stay above the others is shown (the prompt window, the review panel, a notification), the
// dialog is made transient for it (the one with the keys, if any), so that the window manager
// keeps the dialog above them and none covers its buttons. A window-modal dialog then blocks
// that window, not its own parent.
void keepAboveFloatingWindows(QWidget* dialog);

}  // namespace velto::ui
