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

// An error as the transcript shows it (a backend's error text may be anything, of any length):
// without control characters but tab and line feed, and an error longer than kLongestShownLine
// characters cut so that with its length said as for a line (" … (12,345 characters)") it is no
// longer than that. Only the characters up to the cut are looked at.
QString shownError(QStringView error);

// The line a streaming thinking text scrolls to the top: the seventh from its end, or the first.
qsizetype thinkingScrollTarget(qsizetype lineCount);

// The pieces of the edit status pill, in order: "Making Changes", " (", the pending count, ", "
// between the two counts, the accepted count, ")". They are drawn against each other, so each
// carries its own blank. A count of 0 is left out; numbers are not grouped.
QStringList editStatusPieces(const EditCounts& counts);

// The words of a document: the pieces between white space and line breaks that are not empty.
qsizetype documentWordCount(QStringView text);

// "1,234 words from Mail refreshed": the count grouped as the user's locale writes numbers.
QString refreshBadgeText(qint64 wordCount, const QString& appName);

}  // namespace velto
