#pragma once

#include <QFont>

namespace velto::ui {

// The text styles the views name, on the application's font, so that they follow the desktop's
// font settings: body is the application font itself, the others are scaled from it (in the
// proportions of a 13 px body: title 22, title 2 17, title 3 15, headline 13 semibold,
// subheadline 11, captions 10).
enum class TextStyle { body, caption, caption2, title, title2, title3, headline, subheadline };

QFont font(TextStyle style);
// A font of an exact size, for the views that name one: a point is a device-independent pixel.
QFont fontOfSize(qreal points, QFont::Weight weight = QFont::Normal);
// The desktop's fixed-width font at the size and weight of `font`.
QFont monospaced(const QFont& font);

}  // namespace velto::ui
