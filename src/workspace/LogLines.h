#pragma once

#include <QString>

// The workspace's lines for whoever reads Velto's log; the tests compare against the same texts.
namespace velto::workspace_log {

// Under the quit road's line: a document whose edit could not be saved before Velto ended,
// named, never shown.
inline QString notSaved(const QString& documentName) {
  return QStringLiteral("  - Not saved: ") + documentName;
}

}  // namespace velto::workspace_log
