#pragma once

#include <QString>

// The workspace's lines for whoever reads Velto's log; the tests compare against the same texts.
namespace velto::workspace_log {

// Under the quit road's line: a document whose edit could not be saved before Velto ended,
// named, never shown.
inline QString notSaved(const QString& documentName) {
  return QStringLiteral("  - Not saved: ") + documentName;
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
