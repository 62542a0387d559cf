#pragma once

#include <QFont>

namespace velto::ui {

// The text styles the views name, on the application's font, so that they follow the desktop's
// font settings: body is the application font itself, the others are scaled from it.
enum class TextStyle { body, caption, caption2, title2 };

QFont font(TextStyle style);
// A font of an exact size, for the views that name one: a point is a device-independent pixel.
QFont fontOfSize(qreal points, QFont::Weight weight = QFont::Normal);

}  // namespace velto::ui
