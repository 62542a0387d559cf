#pragma once

#include <QString>

// What the attributed-string inspector tells in the log about each capture: the length read,
// and the caret only when there is one. The tests compare against the same texts.
namespace velto::attributed_string_log {

inline QString captured(qsizetype length) {
  return QStringLiteral("✅ AttributedStringDebugController: Got NSAttributedString with length: ") +
         QString::number(length);
}

inline QString caretAt(qsizetype offset) {
  return QStringLiteral("✅ Cursor position: ") + QString::number(offset);
}

inline QString notCaptured() {
  return QStringLiteral("⚠️ AttributedStringDebugController: Failed to get NSAttributedString");
}

}  // namespace velto::attributed_string_log
