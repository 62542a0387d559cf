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

// The prompt sent: its length, never its words (the log may end up in the system journal).
inline QString submitting(qsizetype length, bool includeScreenshot, const QStringList& voiceIds) {
  QStringList quoted;
  for (const QString& id : voiceIds)
    quoted.append(QLatin1Char('"') + id + QLatin1Char('"'));
  return QStringLiteral(
             "🔵 InputViewModel: Submitting a prompt of %1 characters, screenshot: %2, "
             "voices: [%3]")
      .arg(length)
      .arg(includeScreenshot ? QStringLiteral("true") : QStringLiteral("false"),
           quoted.join(QStringLiteral(", ")));
}

}  // namespace velto::prompt_input_log
