#pragma once

#include <QString>
#include <chrono>

#include "core/Log.h"

// What the attributed-string inspector tells in the log about each capture: the length read,
// and the caret only when there is one. The tests compare against the same texts.
namespace velto::attributed_string_log {

inline Log::Line captureIn(std::chrono::seconds delay) {
  return {Log::Level::info,
          QStringLiteral("🔵 AttributedStringDebugController: Capturing the focused field in %1 s")
              .arg(delay.count())};
}
inline Log::Line showWindowCalled() {
  return {Log::Level::info, QStringLiteral("🔵 AttributedStringDebugController: showWindow called")};
}
// The desktop is busy with the capture before.
inline Log::Line captureRunning() {
  return {Log::Level::warning,
          QStringLiteral(
              "⚠️ AttributedStringDebugController: A capture is already running; ignored")};
}
inline Log::Line readingField() {
  return {Log::Level::info,
          QStringLiteral(
              "🔵 AttributedStringDebugController: Reading the focused field with its caret")};
}

inline Log::Line captured(qsizetype length) {
  return {Log::Level::info,
          QStringLiteral("✅ AttributedStringDebugController: Read rich text with length: ") +
              QString::number(length)};
}

inline Log::Line caretAt(qsizetype offset) {
  return {Log::Level::info, QStringLiteral("✅ Cursor position: ") + QString::number(offset)};
}

inline Log::Line notCaptured() {
  return {
      Log::Level::warning,
      QStringLiteral("⚠️ AttributedStringDebugController: Could not read the focused field")};
}

// Capture Text in the inspector's window (AttributedStringDebugView).
inline Log::Line noStoredElement() {
  return {Log::Level::warning,
          QStringLiteral("⚠️ AttributedStringDebugView: No stored element to capture from")};
}
inline Log::Line notRefocused(const QString& reason) {
  return {Log::Level::warning,
          QStringLiteral("⚠️ AttributedStringDebugView: Failed to refocus stored element: ") +
              reason};
}
inline Log::Line captureFailed(const QString& reason) {
  return {Log::Level::warning,
          QStringLiteral("⚠️ AttributedStringDebugView: Capture failed: ") + reason};
}

}  // namespace velto::attributed_string_log
