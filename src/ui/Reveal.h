#pragma once

#include <QWidget>
#include <chrono>

namespace velto::ui {

// Shows or hides a widget of a layout. Folded (`fold`), it opens or closes like a fold: its
// height grows from nothing to its natural height, or shrinks to nothing, eased in and out over
// the duration; the widget is shown at once and hidden at the end, and a call during a fold turns
// it round from where it stands. Otherwise it changes at once, unless a fold is under way, which
// goes on (or turns round) rather than jumping to its end. Out of sight (its window not shown)
// it always changes at once.
void reveal(QWidget* widget, bool shown, bool fold,
            std::chrono::milliseconds duration = std::chrono::milliseconds(200));

}  // namespace velto::ui
