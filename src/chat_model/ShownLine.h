#pragma once

#include <QString>
#include <QStringView>

namespace velto {

// How a long line of a streamed text is shown, in the transcript and in the review panel.

// The most characters of one line of a streamed text that the transcript lays out. A line is
// laid out whole each time it changes, so a line of a million characters (one unbroken stream of
// deltas) would hold the window for minutes; no real answer writes lines this long.
inline constexpr qsizetype kLongestShownLine = 10'000;

// A line as the transcript shows it: itself up to kLongestShownLine characters, a longer one
// cut there (never inside a surrogate pair) and followed by how long it is, "… (12,345
// characters)" as the user's locale groups numbers.
QString shownLine(QStringView line);
// What follows a cut line of `length` characters: " … (12,345 characters)".
QString cutLineNote(qsizetype length);
// Where a line of `length` characters is cut: kLongestShownLine, one less before a surrogate
// pair's second half; the whole line when it is not longer.
qsizetype cutLineAt(QStringView line);

}  // namespace velto
