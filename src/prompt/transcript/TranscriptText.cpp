#include "prompt/transcript/TranscriptText.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>

#include "chat_model/DocumentTextProcessor.h"

namespace velto {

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
  // The note fits in too: the label that shows the error cuts each of its lines once more.
  QString note;
  qsizetype cut = error.size();
  if (error.size() > kLongestShownLine) {
    note = cutLineNote(error.size());
    cut = kLongestShownLine - note.size();
    if (error[cut].isLowSurrogate()) --cut;
  }
  QString shown;
  shown.reserve(cut + note.size());
  for (const QChar c : error.first(cut)) {
    if (c.category() != QChar::Other_Control || c == u'\t' || c == u'\n') shown.append(c);
  }
  return shown + note;
}

qsizetype thinkingScrollTarget(qsizetype lineCount) {
  return std::max<qsizetype>(0, lineCount - 7);
}

QStringList editStatusPieces(const EditCounts& counts) {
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

qsizetype documentWordCount(QStringView text) {
  qsizetype words = 0;
  bool inWord = false;
  for (const QChar c : text) {
    const bool blank = c.isSpace() || DocumentTextProcessor::isLineBreak(c);
    if (!blank && !inWord) ++words;
    inWord = !blank;
  }
  return words;
}

QString refreshBadgeText(qint64 wordCount, const QString& appName) {
  // Both values at once, so a "%1" in the application's name stays as it is.
  return QCoreApplication::translate("DocumentRefreshBadge", "%1 words from %2 refreshed")
      .arg(QLocale().toString(wordCount), appName);
}

}  // namespace velto
