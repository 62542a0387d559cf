/*
 * Cuts a line longer than kLongestShownLine and appends its full length, with the number grouped
 * as the user's locale does it.
 */
#include "chat_model/ShownLine.h"

#include <QCoreApplication>
#include <QLocale>

namespace velto {

QString cutLineNote(qsizetype length) {
  return QCoreApplication::translate("TranscriptText", " … (%1 characters)")
      .arg(QLocale().toString(qint64(length)));
}

qsizetype cutLineAt(QStringView line) {
  if (line.size() <= kLongestShownLine) return line.size();
  // A low surrogate at index 10,000 means its high half sits at 9,999, so cutting there keeps
  // 9,999 code units and leaves the pair out whole.
  return line[kLongestShownLine].isLowSurrogate() ? kLongestShownLine - 1 : kLongestShownLine;
}

QString shownLine(QStringView line) {
  const qsizetype cut = cutLineAt(line);
  if (cut == line.size()) return line.toString();
  return line.first(cut).toString() + cutLineNote(line.size());
}

}  // namespace velto
