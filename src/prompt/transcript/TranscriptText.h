#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include "chat_model/RedlineDocument.h"
#include "chat_model/ShownLine.h"

namespace velto {

// The texts and numbers the transcript's views show, as pure functions of what they are given.

// How the edits of a redline stand: undecided, accepted and rejected.
struct EditCounts {
  qsizetype pending = 0;
  qsizetype accepted = 0;
  qsizetype rejected = 0;

  qsizetype total() const { return pending + accepted + rejected; }
  bool operator==(const EditCounts&) const = default;
};

EditCounts editCounts(const RedlineDocument& document);

// The lines of a thinking text, split at every character DocumentTextProcessor::isLineBreak
// takes for a line break, so "a\r\nb\n" is "a", "", "b", "". An empty text is one empty line.
QStringList thinkingLines(QStringView text);

// The most characters of an error the transcript shows; the log keeps it whole.
inline constexpr qsizetype kLongestShownError = 300;

// An error as the transcript shows it (a backend's error text may be anything, of any length):
// without control characters but tab and line feed, and one longer than kLongestShownError
// characters (code points: a surrogate pair is never split) cut to them, with "…".
QString shownError(QStringView error);

// The line a streaming thinking text scrolls to the top: the seventh from its end, or the first.
qsizetype thinkingScrollTarget(qsizetype lineCount);

// The pieces of the edit status pill, in order: "Making Changes", " (", the pending count, ", "
// between the two counts, the accepted count, ")". They are drawn against each other, so each
// carries its own blank. A count of 0 is left out; numbers are not grouped.
QStringList editStatusPieces(const EditCounts& counts);

// "1,234 words from Mail refreshed": the count grouped as the user's locale writes numbers.
QString refreshBadgeText(qint64 wordCount, const QString& appName);

}  // namespace velto
