#pragma once

#include <QString>
#include <QStringList>

#include "core/Log.h"

// The lines the input row writes when it takes the text around the user's selection, when a
// prompt is held back while a request runs and when one is sent; the tests compare against the
// same lines.
namespace velto::prompt_input_log {

// The text context, by its lengths, never its words.
inline Log::Line loadingTextContext() {
  return {Log::Level::info, QStringLiteral("🔵 InputViewModel: Loading text context")};
}
inline Log::Line textContextLoaded(qsizetype fullLength, qsizetype selectedLength) {
  return {Log::Level::info, QStringLiteral("🔵 InputViewModel: Loaded preloaded context - full "
                                           "text: %1 chars, selected: %2 chars")
                                .arg(fullLength)
                                .arg(selectedLength)};
}

inline Log::Line cannotSubmitWhile(const QString& state) {
  return {Log::Level::warning,
          QStringLiteral("⚠️ InputViewModel: Cannot submit - chat is in processing state: ") +
              state};
}

// What goes with a prompt, as the prompt's log lines say it: the screenshot's choice and the
// voices, quoted. Shared by the input row's line and the prompt window's.
inline QString promptChoices(bool includeScreenshot, const QStringList& voiceIds,
                             const QString& screenshotLabel, const QString& voicesLabel) {
  QStringList quoted;
  for (const QString& id : voiceIds)
    quoted.append(QLatin1Char('"') + id + QLatin1Char('"'));
  return screenshotLabel + QStringLiteral(": ") +
         (includeScreenshot ? QStringLiteral("true") : QStringLiteral("false")) +
         QStringLiteral(", ") + voicesLabel + QStringLiteral(": [") +
         quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The prompt sent: its length, never its words (the log may end up in the system journal).
inline Log::Line submitting(qsizetype length, bool includeScreenshot, const QStringList& voiceIds) {
  return {Log::Level::info,
          QStringLiteral("🔵 InputViewModel: Submitting a prompt of %1 characters, ").arg(length) +
              promptChoices(includeScreenshot, voiceIds, QStringLiteral("screenshot"),
                            QStringLiteral("voices"))};
}

}  // namespace velto::prompt_input_log
