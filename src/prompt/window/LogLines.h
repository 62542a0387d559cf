#pragma once

#include <QString>

// The lines the prompt window writes where a request of the user's is let go without anything
// else to show it; the tests compare against the same texts.
namespace velto::prompt_window_log {

inline QString hotKeyIgnored() {
  return QStringLiteral(
      "⚠️ FloatingWindowController: A window is still being shown; hot key ignored");
}

inline QString noWindowToClose() {
  return QStringLiteral("⚠️ FloatingWindowController: No window to close");
}

inline QString refreshIgnored(const QString& state) {
  return QStringLiteral("⚠️ PromptFlow: Refresh ignored while ") + state;
}

}  // namespace velto::prompt_window_log
