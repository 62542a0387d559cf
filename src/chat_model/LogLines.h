#pragma once

#include <QString>

#include "chat_model/TextEdit.h"
#include "core/Log.h"

// The lines of the edit model for whoever reads Velto's log; the tests compare against the same
// texts.
namespace velto::chat_model_log {

// An edit left out of the final text or the redline (`where`), and why: nothing else tells that
// the server's edits did not fit the document.
inline Log::Line editSkipped(const TextEdit& edit, const QString& where, const QString& reason) {
  return {
      Log::Level::warning,
      QStringLiteral("⚠️ RedlineDocument: Skipping edit %1 (%2 at %3, length %4) in the %5: %6")
          .arg(edit.canonicalId(), enumName(edit.type))
          .arg(edit.range.location)
          .arg(edit.range.length)
          .arg(where, reason)};
}

// insertCursorMarker given an offset outside the text: the system's own line, with no class.
inline Log::Line invalidCursorPosition(qsizetype offset, qsizetype length) {
  return {Log::Level::warning,
          QStringLiteral("⚠️ Invalid cursor position: %1 for string length: %2")
              .arg(offset)
              .arg(length)};
}

}  // namespace velto::chat_model_log
