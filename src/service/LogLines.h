#pragma once

#include <QString>
#include <QStringList>

// The lines of the service layer for whoever reads Velto's log: why a sign-in link or the stored
// session could not be used, why a session ended, and what was dropped from an answer. Nothing
// else tells these. The tests compare against the same texts.
namespace velto::service_log {

// Every parsed link opens with these three lines; an absent part is "nil".
inline QStringList parsingLink(const QString& scheme, const QString& host) {
  const auto orNil = [](const QString& part) {
    return part.isEmpty() ? QStringLiteral("nil") : part;
  };
  return {QStringLiteral("🔍 DeepLinkHandler - Parsing URL:"),
          QStringLiteral("   Scheme: ") + orNil(scheme), QStringLiteral("   Host: ") + orNil(host)};
}
inline QString linkNotMatching() {
  return QStringLiteral("⚠️ URL doesn't match expected pattern (rizoder://auth)");
}
inline QString fragmentNotParsed() {
  return QStringLiteral("⚠️ Failed to parse URL fragment");
}
inline QString tokensParsed() {
  return QStringLiteral("✅ Successfully parsed authentication tokens");
}
inline QStringList tokensMissing(bool accessPresent, bool refreshPresent) {
  const auto said = [](bool present) {
    return present ? QStringLiteral("true") : QStringLiteral("false");
  };
  return {QStringLiteral("⚠️ Missing required tokens"),
          QStringLiteral("   Access token present: ") + said(accessPresent),
          QStringLiteral("   Refresh token present: ") + said(refreshPresent)};
}

inline QString credentialsNotConfigured() {
  return QStringLiteral("Supabase credentials not configured");
}
inline QString googleSignInFailed(const QString& reason) {
  return QStringLiteral("❌ Google sign-in failed: ") + reason;
}

inline QString storedSessionUnreadable(const QString& reason) {
  return QStringLiteral("⚠️ HostedAuthClient: The stored session could not be read: ") + reason;
}
inline QString sessionEnded(const QString& reason) {
  return QStringLiteral("🔐 HostedAuthClient: The session has ended: ") + reason;
}

inline QString controlCharactersDropped(qsizetype count) {
  return QStringLiteral("⚠️ CompletionStream: Dropped %1 control characters from the answer")
      .arg(count);
}

}  // namespace velto::service_log
