#pragma once

#include <QString>

// The line the input row writes when a prompt is held back while a request runs; the tests
// compare against the same text.
namespace velto::prompt_input_log {

inline QString cannotSubmitWhile(const QString& state) {
  return QStringLiteral("⚠️ InputViewModel: Cannot submit - chat is in processing state: ") +
         state;
}

}  // namespace velto::prompt_input_log
