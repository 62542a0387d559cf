#pragma once

#include <QWidget>
#include <chrono>

namespace velto::ui {

// Shows or hides a widget of a layout as a fold opening or closing: its height grows from
// nothing to its natural height, or shrinks to nothing, eased in and out over the duration.
// The widget is shown at once and hidden at the end; a call during a fold turns it round from
// where it stands. Out of sight (its window not shown) it changes at once.
void reveal(QWidget* widget, bool shown,
            std::chrono::milliseconds duration = std::chrono::milliseconds(200));

// Whether a fold of the widget is still moving.
bool isRevealing(const QWidget* widget);

}  // namespace velto::ui
