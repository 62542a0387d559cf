#pragma once

#include <QString>
#include <QStringList>

// The lines the input row writes when a prompt is held back while a request runs and when one is
// sent; the tests compare against the same texts.
namespace velto::prompt_input_log {

inline QString cannotSubmitWhile(const QString& state) {
  return QStringLiteral("⚠️ InputViewModel: Cannot submit - chat is in processing state: ") +
         state;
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
inline QString submitting(qsizetype length, bool includeScreenshot, const QStringList& voiceIds) {
  return QStringLiteral("🔵 InputViewModel: Submitting a prompt of %1 characters, ").arg(length) +
         promptChoices(includeScreenshot, voiceIds, QStringLiteral("screenshot"),
                       QStringLiteral("voices"));
}

}  // namespace velto::prompt_input_log
