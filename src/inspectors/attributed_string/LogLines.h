#pragma once

#include <QString>

// What the attributed-string inspector tells in the log about each capture: the length read,
// and the caret only when there is one. The tests compare against the same texts.
namespace velto::attributed_string_log {

inline QString captured(qsizetype length) {
  return QStringLiteral(
             "✅ AttributedStringDebugController: Read the field's rich text with length: ") +
         QString::number(length);
}

inline QString caretAt(qsizetype offset) {
  return QStringLiteral("✅ Cursor position: ") + QString::number(offset);
}

inline QString notCaptured() {
  return QStringLiteral(
      "⚠️ AttributedStringDebugController: Could not read the field's rich text");
}

}  // namespace velto::attributed_string_log
