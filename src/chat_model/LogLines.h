#pragma once

#include <QString>

#include "chat_model/TextEdit.h"

// The lines of the edit model for whoever reads Velto's log; the tests compare against the same
// texts.
namespace velto::chat_model_log {

// An edit left out of the final text or the redline (`where`), and why: nothing else tells that
// the server's edits did not fit the document.
inline QString editSkipped(const TextEdit& edit, const QString& where, const QString& reason) {
  return QStringLiteral(
             "⚠️ RedlineDocument: Skipping edit %1 (%2 at %3, length %4) in the %5: %6")
      .arg(edit.canonicalId(), enumName(edit.type))
      .arg(edit.range.location)
      .arg(edit.range.length)
      .arg(where, reason);
}

}  // namespace velto::chat_model_log
