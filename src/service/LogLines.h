#pragma once

#include <QString>
#include <QStringList>

// The lines of the service layer for whoever reads Velto's log: why a sign-in link or the stored
// session could not be used, why a session ended, what was dropped from an answer and which
// request limit was passed. The tests compare against the same texts.
namespace velto::service_log {

// Every parsed link opens with these three lines; an absent part is "none".
inline QStringList parsingLink(const QString& scheme, const QString& host) {
  const auto orNone = [](const QString& part) {
    return part.isEmpty() ? QStringLiteral("none") : part;
  };
  return {QStringLiteral("🔍 DeepLinkHandler - Parsing URL:"),
          QStringLiteral("   Scheme: ") + orNone(scheme),
          QStringLiteral("   Host: ") + orNone(host)};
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

// The account as it now stands: signed in (with the user's email) or not.
inline QString signedInAs(const QString& email) {
  return QStringLiteral("🔐 Auth state updated: Authenticated as ") + email;
}
inline QString signedOut() {
  return QStringLiteral("🔐 Auth state updated: Not authenticated");
}

// The browser that should show the sign-in page ended before showing it.
inline QString browserEndedAtOnce(const QString& reason) {
  return QStringLiteral("⚠️ HostedSignInPages: The browser ended at once: ") + reason;
}

// Whether the user has been through onboarding, as the server keeps it.
inline QString onboardingLoaded(bool completed) {
  return QStringLiteral("✅ Loaded onboarding state from API: ") +
         (completed ? QStringLiteral("true") : QStringLiteral("false"));
}
inline QString onboardingNotLoaded(const QString& reason) {
  return QStringLiteral("❌ Error loading onboarding state: ") + reason;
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

// A completion request refused before it is sent; the first limit passed is the one told.
inline QString contextTooLong(qsizetype length) {
  return QStringLiteral("⚠️ BackendAPIClient: Context exceeds 50000 characters (%1)")
      .arg(length);
}
inline QString promptEmpty() {
  return QStringLiteral("⚠️ BackendAPIClient: Prompt is empty");
}
inline QString promptTooLong(qsizetype length) {
  return QStringLiteral("⚠️ BackendAPIClient: Prompt exceeds 300000 characters (%1)")
      .arg(length);
}
inline QString sessionIdInvalid(const QString& sessionId) {
  return QStringLiteral("⚠️ BackendAPIClient: Invalid chat session ID format: ") + sessionId;
}

// A refused request's body is read up to a limit; a longer one ends the request.
inline QString errorBodyCut(int status, qint64 limit) {
  return QStringLiteral(
             "⚠️ CompletionStreamReader: The body of status %1 is longer than %2 bytes; the "
             "request is ended")
      .arg(status)
      .arg(limit);
}

}  // namespace velto::service_log
