#pragma once

#include <QString>
#include <QStringList>

#include "prompt/input/LogLines.h"

// The lines the prompt window writes where a request of the user's is let go without anything
// else to show it; the tests compare against the same texts.
namespace velto::prompt_window_log {

inline QString hotKeyIgnored() {
  return QStringLiteral(
      "⚠️ FloatingWindowController: A window is still being shown; hot key ignored");
}

// What the window shows once the field was read (length 0 and caret -1 for no field).
inline QString documentRead(qsizetype length, qsizetype caret) {
  return QStringLiteral("🔵 FloatingWindowController: Document read - length: %1, caret: %2")
      .arg(length)
      .arg(caret);
}

inline QString noWindowToClose() {
  return QStringLiteral("⚠️ FloatingWindowController: No window to close");
}

// The prompt taken from the input row: its length, never its words (the log may end up in the
// system journal).
inline QString promptTaken(qsizetype length, bool includeScreenshot, const QStringList& voiceIds) {
  return QStringLiteral(
             "🔵 FloatingWindowController: handlePrompt called with a prompt of %1 characters, ")
             .arg(length) +
         prompt_input_log::promptChoices(includeScreenshot, voiceIds,
                                         QStringLiteral("includeScreenshot"),
                                         QStringLiteral("voiceIds"));
}

inline QString refreshIgnored(const QString& state) {
  return QStringLiteral("⚠️ PromptFlow: Refresh ignored while ") + state;
}

}  // namespace velto::prompt_window_log
