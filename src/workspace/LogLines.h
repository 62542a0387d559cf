#pragma once

#include <QString>

// The workspace's lines for whoever reads Velto's log; the tests compare against the same texts.
namespace velto::workspace_log {

// Documents whose edits could not be saved as the workspace went: how many and the file they are
// kept in (none: not kept), never their names or text.
inline QString notSaved(qsizetype count, const QString& keptIn) {
  const QString what = QStringLiteral("  - Not saved: %1 document(s)").arg(count);
  return keptIn.isEmpty() ? what : what + QStringLiteral(", kept in ") + keptIn;
}
inline QString notKept(qsizetype count, const QString& reason) {
  return notSaved(count, {}) + QStringLiteral(", not kept in a file: ") + reason;
}

// The page's load: the only word of it outside the page.
inline QString pageLoaded() {
  return QStringLiteral("WebView finished loading");
}
inline QString pageNotLoaded(const QString& reason) {
  return QStringLiteral("WebView failed to load: ") + reason;
}

// A link the page asked to open that is not let out; `address` is already redacted.
inline QString linkRefused(const QString& address) {
  return QStringLiteral("Refused to open link: ") + address;
}

inline QString bridgeRequest(const QString& method, const QString& id) {
  return QStringLiteral("Bridge request: %1 with id: %2").arg(method, id);
}
inline QString bridgeMessageInvalid() {
  return QStringLiteral("Invalid bridge message format");
}

}  // namespace velto::workspace_log
