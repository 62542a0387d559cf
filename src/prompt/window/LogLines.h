#pragma once

#include <QString>
#include <QStringList>

#include "core/Log.h"
#include "prompt/input/LogLines.h"

// The lines the prompt window writes: its showing and closing, the field it read, and a request of
// the user's let go without anything else to show it. The tests compare against the same lines.
namespace velto::prompt_window_log {

// Showing the window over the user's field (FloatingWindowController).
inline Log::Line showWindowCalled() {
  return {Log::Level::info, QStringLiteral("🔵 FloatingWindowController: showWindow called")};
}
inline Log::Line raisingOverVelto() {
  return {
      Log::Level::info,
      QStringLiteral("🔵 FloatingWindowController: Velto is in front; raising the prompt window")};
}
// `windowClass` names a window Velto does not read (a terminal).
inline Log::Line windowNotRead(const QString& windowClass) {
  return {Log::Level::info,
          QStringLiteral("🔵 FloatingWindowController: Velto does not read ") + windowClass};
}
inline Log::Line noFocusedElement() {
  return {
      Log::Level::info,
      QStringLiteral("🔵 FloatingWindowController: No focused element - will show Empty Document")};
}
inline Log::Line readingField() {
  return {Log::Level::info,
          QStringLiteral(
              "🔵 FloatingWindowController: Reading the field's rich text for redline editing")};
}
inline Log::Line fieldNotRead(const QString& reason) {
  return {
      Log::Level::error,
      QStringLiteral("🔴 FloatingWindowController: Could not read the focused field: ") + reason};
}
inline Log::Line contentFound() {
  return {Log::Level::info,
          QStringLiteral("🔵 FloatingWindowController: Found content - using extracted text")};
}
inline Log::Line emptyField() {
  return {Log::Level::info, QStringLiteral("🔵 FloatingWindowController: Empty text field")};
}
inline Log::Line fieldGaveNoText() {
  return {Log::Level::error,
          QStringLiteral("🔴 FloatingWindowController: The focused field gave no text")};
}

inline Log::Line hotKeyIgnored() {
  return {Log::Level::warning,
          QStringLiteral(
              "⚠️ FloatingWindowController: A window is still being shown; hot key ignored")};
}

// What the window shows once the field was read (length 0 and caret -1 for no field).
inline Log::Line documentRead(qsizetype length, qsizetype caret) {
  return {Log::Level::info,
          QStringLiteral("🔵 FloatingWindowController: Document read - length: %1, caret: %2")
              .arg(length)
              .arg(caret)};
}

// Closing it, and the session that goes with it.
inline Log::Line closeWindowCalled() {
  return {Log::Level::info, QStringLiteral("🔵 FloatingWindowController: closeWindow called")};
}
inline Log::Line noWindowToClose() {
  return {Log::Level::warning,
          QStringLiteral("⚠️ FloatingWindowController: No window to close")};
}
inline Log::Line windowClosed() {
  return {Log::Level::info, QStringLiteral("🔵 FloatingWindowController: Window closed")};
}
inline Log::Line sessionEnded() {
  return {Log::Level::info, QStringLiteral("🔵 FloatingWindowController: Session ended")};
}

// The prompt taken from the input row: its length, never its words (the log may end up in the
// system journal).
inline Log::Line promptTaken(qsizetype length, bool includeScreenshot,
                             const QStringList& voiceIds) {
  return {Log::Level::info,
          QStringLiteral(
              "🔵 FloatingWindowController: handlePrompt called with a prompt of %1 characters, ")
                  .arg(length) +
              prompt_input_log::promptChoices(includeScreenshot, voiceIds,
                                              QStringLiteral("includeScreenshot"),
                                              QStringLiteral("voiceIds"))};
}

inline Log::Line editModeKeepsWindow() {
  return {Log::Level::info,
          QStringLiteral("🔵 FloatingWindowController: Edit mode - keeping window open")};
}

// The library's folders and documents the input row offers as context (InputView).
inline Log::Line libraryNotLoaded(const QString& reason) {
  return {Log::Level::warning, QStringLiteral("⚠️ InputView: Library not loaded: ") + reason};
}
inline Log::Line libraryContextUpdated(qsizetype folders, qsizetype documents) {
  return {Log::Level::info,
          QStringLiteral("🔵 InputView: Updated library context nodes - %1 folders, %2 documents")
              .arg(folders)
              .arg(documents)};
}

// The window's keys and its refresh (PromptFlow).
inline Log::Line escapePressed() {
  return {Log::Level::info, QStringLiteral("🔵 PromptFlow: Escape key pressed")};
}
inline Log::Line refreshIgnored(const QString& state) {
  return {Log::Level::warning, QStringLiteral("⚠️ PromptFlow: Refresh ignored while ") + state};
}

}  // namespace velto::prompt_window_log
