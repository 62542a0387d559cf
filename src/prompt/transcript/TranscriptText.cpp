/*
 * Turns what the transcript's views are given into the texts and numbers they show, each function
 * working only from its arguments with no state shared between them. Redline edits are tallied,
 * thinking text is split into lines, error text is filtered and cut, a scroll line is picked, and
 * the status pill and refresh badge texts are built through the application's translations.
 */
#include "prompt/transcript/TranscriptText.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>

#include "chat_model/DocumentTextProcessor.h"

namespace velto {

// Each edit counts once: pending is checked before accepted, and anything neither pending nor
// accepted counts as rejected.
EditCounts editCounts(const RedlineDocument& document) {
  EditCounts counts;
  for (const TextEdit& edit : document.edits) {
    if (edit.pending()) {
      ++counts.pending;
    } else if (edit.accepted()) {
      ++counts.accepted;
    } else {
      ++counts.rejected;
    }
  }
  return counts;
}

QStringList thinkingLines(QStringView text) {
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!DocumentTextProcessor::isLineBreak(text[i])) continue;
    lines.append(text.sliced(start, i - start).toString());
    start = i + 1;
  }
  lines.append(text.sliced(start).toString());
  return lines;
}

QString shownError(QStringView error) {
  const auto shows = [](QChar c) {
    return c.category() != QChar::Other_Control || c == u'\t' || c == u'\n';
  };
  QString shown;
  qsizetype characters = 0;
  qsizetype i = 0;
  // The loop goes on past the limit over control characters, so the "…" is added only when a shown
  // character was left out. For example, a text of exactly 300 shown characters followed by only
  // control characters gets none.
  for (; i < error.size(); ++i) {
    const QChar c = error[i];
    if (!shows(c)) continue;
    if (!c.isLowSurrogate()) {
      if (characters == kLongestShownError) break;
      ++characters;
    }
    shown.append(c);
  }
  if (i < error.size()) shown.append(u'…');
  return shown;
}

qsizetype thinkingScrollTarget(qsizetype lineCount) {
  return std::max<qsizetype>(0, lineCount - 7);
}

QStringList editStatusPieces(const EditCounts& counts) {
  // Every piece is looked up under the "EditStatusView" context. The rejected count is never part
  // of the pill.
  const auto tr = [](const char* text) {
    return QCoreApplication::translate("EditStatusView", text);
  };
  QStringList pieces{tr("Making Changes"), QStringLiteral(" (")};
  if (counts.pending > 0) pieces.append(tr("%1 pending").arg(counts.pending));
  if (counts.pending > 0 && counts.accepted > 0) pieces.append(QStringLiteral(", "));
  if (counts.accepted > 0) pieces.append(tr("%1 accepted").arg(counts.accepted));
  pieces.append(QStringLiteral(")"));
  return pieces;
}

QString refreshBadgeText(qint64 wordCount, const QString& appName) {
  // Both values at once, so a "%1" in the application's name stays as it is.
  return QCoreApplication::translate("DocumentRefreshBadge", "%1 words from %2 refreshed")
      .arg(QLocale().toString(wordCount), appName);
}

}  // namespace velto
