#pragma once

#include <QList>
#include <QString>

#include "core/Log.h"

// The lines of the service layer for whoever reads Velto's log: why a sign-in link or the stored
// session could not be used, why a session ended, what was dropped from an answer and which
// request limit was passed, and each request as it is sent. The texts without a class are the
// system's own. The tests compare against the same lines.
namespace velto::service_log {

// Every parsed link opens with these three lines; an absent part is "none".
inline QList<Log::Line> parsingLink(const QString& scheme, const QString& host) {
  const auto orNone = [](const QString& part) {
    return part.isEmpty() ? QStringLiteral("none") : part;
  };
  return {{Log::Level::debug, QStringLiteral("🔍 DeepLinkHandler - Parsing URL:")},
          {Log::Level::debug, QStringLiteral("   Scheme: ") + orNone(scheme)},
          {Log::Level::debug, QStringLiteral("   Host: ") + orNone(host)}};
}
inline Log::Line linkNotMatching() {
  return {Log::Level::warning,
          QStringLiteral("⚠️ URL doesn't match expected pattern (rizoder://auth)")};
}
inline Log::Line fragmentNotParsed() {
  return {Log::Level::warning, QStringLiteral("⚠️ Failed to parse URL fragment")};
}
inline Log::Line tokensParsed() {
  return {Log::Level::info, QStringLiteral("✅ Successfully parsed authentication tokens")};
}
inline QList<Log::Line> tokensMissing(bool accessPresent, bool refreshPresent) {
  const auto said = [](bool present) {
    return present ? QStringLiteral("true") : QStringLiteral("false");
  };
  return {
      {Log::Level::warning, QStringLiteral("⚠️ Missing required tokens")},
      {Log::Level::warning, QStringLiteral("   Access token present: ") + said(accessPresent)},
      {Log::Level::warning, QStringLiteral("   Refresh token present: ") + said(refreshPresent)}};
}

inline Log::Line credentialsNotConfigured() {
  return {Log::Level::warning, QStringLiteral("Supabase credentials not configured")};
}
inline Log::Line sessionNotRenewed(const QString& reason) {
  return {
      Log::Level::warning,
      QStringLiteral("⚠️ AuthenticationManager: The session could not be renewed: ") + reason};
}

// Signing in with Google in the browser, and with the tokens of a sign-in link.
inline Log::Line googleSignInStarting() {
  return {Log::Level::info, QStringLiteral("🔄 Starting Google sign-in flow...")};
}
inline Log::Line googleSignInCompleted() {
  return {Log::Level::info, QStringLiteral("✅ Google sign-in completed successfully")};
}
inline Log::Line googleSignInFailed(const QString& reason) {
  return {Log::Level::error, QStringLiteral("❌ Google sign-in failed: ") + reason};
}
inline Log::Line clientNotInitialized() {
  return {Log::Level::error, QStringLiteral("❌ Cannot sign in: Supabase client not initialized")};
}
inline Log::Line settingSession() {
  return {Log::Level::info, QStringLiteral("🔄 Setting session with provided tokens...")};
}
inline Log::Line sessionSet() {
  return {Log::Level::info, QStringLiteral("✅ Session set successfully")};
}

// The account as it now stands: signed in (with the user's email) or not.
inline Log::Line signedInAs(const QString& email) {
  return {Log::Level::info, QStringLiteral("🔐 Auth state updated: Authenticated as ") + email};
}
inline Log::Line signedOut() {
  return {Log::Level::info, QStringLiteral("🔐 Auth state updated: Not authenticated")};
}

// The browser that should show the sign-in page ended before showing it.
inline Log::Line signInSiteNotHttps(const QString& site) {
  return {Log::Level::warning,
          QStringLiteral("⚠️ HostedSignInPages: The sign-in site must use https: ") + site};
}
inline Log::Line browserEndedAtOnce(const QString& reason) {
  return {Log::Level::warning,
          QStringLiteral("⚠️ HostedSignInPages: The browser ended at once: ") + reason};
}

// Whether the user has been through onboarding, as the server keeps it.
inline Log::Line onboardingLoaded(bool completed) {
  return {Log::Level::info, QStringLiteral("✅ Loaded onboarding state from API: ") +
                                (completed ? QStringLiteral("true") : QStringLiteral("false"))};
}
inline Log::Line onboardingNotLoaded(const QString& reason) {
  return {Log::Level::error, QStringLiteral("❌ Error loading onboarding state: ") + reason};
}
// `seconds` until the next try, doubling from one failure to the next up to a limit.
inline Log::Line onboardingRetryIn(double seconds) {
  return {Log::Level::info,
          QStringLiteral("🔄 OnboardingManager: loading the onboarding state again in %1 s")
              .arg(seconds)};
}
inline Log::Line onboardingStored(bool completed) {
  return {Log::Level::info, QStringLiteral("✅ Onboarding status updated to: ") +
                                (completed ? QStringLiteral("true") : QStringLiteral("false"))};
}
inline Log::Line onboardingNotCompleted(const QString& reason) {
  return {Log::Level::error, QStringLiteral("❌ Error completing onboarding: ") + reason};
}

inline Log::Line storedSessionUnreadable(const QString& reason) {
  return {
      Log::Level::warning,
      QStringLiteral("⚠️ HostedAuthClient: The stored session could not be read: ") + reason};
}
inline Log::Line sessionNotStored(const QString& reason) {
  return {Log::Level::warning,
          QStringLiteral("⚠️ HostedAuthClient: The session could not be stored: ") + reason};
}
inline Log::Line accessTokenRefused() {
  return {Log::Level::info,
          QStringLiteral("🔄 HostedAuthClient: The access token was refused; renewing the session")};
}
inline Log::Line sessionEnded(const QString& reason) {
  return {Log::Level::warning,
          QStringLiteral("🔐 HostedAuthClient: The session has ended: ") + reason};
}

inline Log::Line controlCharactersDropped(qsizetype count) {
  return {Log::Level::warning,
          QStringLiteral("⚠️ CompletionStream: Dropped %1 control characters from the answer")
              .arg(count)};
}

// A request the server refused with 401 (`method`: "GET", ...) is sent again with a renewed
// session.
inline Log::Line requestRefused(const QString& method) {
  return {
      Log::Level::info,
      QStringLiteral("🔄 BackendAPIClient: %1 was refused (401); renewing the session").arg(method)};
}
inline Log::Line streamRequestRefused() {
  return {Log::Level::info,
          QStringLiteral(
              "🔄 BackendAPIClient: The stream request was refused (401); renewing the session")};
}

// A completion request as it is sent: its lengths and choices, never the prompt's or the
// document's words; the address without its path (`url` is already redacted).
inline Log::Line creatingStreamRequest() {
  return {Log::Level::info, QStringLiteral("🔵 BackendAPIClient: Creating stream request:")};
}
inline Log::Line requestUrl(const QString& url) {
  return {Log::Level::info, QStringLiteral("  - URL: ") + url};
}
inline Log::Line requestPromptLength(qsizetype length) {
  return {Log::Level::info, QStringLiteral("  - Prompt length: %1").arg(length)};
}
inline Log::Line requestContextLength(qsizetype length) {
  return {Log::Level::info, QStringLiteral("  - Context length: %1").arg(length)};
}
inline Log::Line requestHasScreenshot(bool has) {
  return {Log::Level::info, QStringLiteral("  - Has screenshot: ") +
                                (has ? QStringLiteral("true") : QStringLiteral("false"))};
}
// "none" without voices.
inline Log::Line requestVoiceIds(const QString& ids) {
  return {Log::Level::info, QStringLiteral("  - Voice IDs: ") + ids};
}
inline Log::Line requestChatSessionId(const QString& id) {
  return {Log::Level::info, QStringLiteral("  - Chat session ID: ") + id};
}

// A completion request refused before it is sent; the first limit passed is the one told.
inline Log::Line contextTooLong(qsizetype length) {
  return {
      Log::Level::warning,
      QStringLiteral("⚠️ BackendAPIClient: Context exceeds 50000 characters (%1)").arg(length)};
}
inline Log::Line promptEmpty() {
  return {Log::Level::warning, QStringLiteral("⚠️ BackendAPIClient: Prompt is empty")};
}
inline Log::Line promptTooLong(qsizetype length) {
  return {
      Log::Level::warning,
      QStringLiteral("⚠️ BackendAPIClient: Prompt exceeds 300000 characters (%1)").arg(length)};
}
inline Log::Line sessionIdInvalid(const QString& sessionId) {
  return {Log::Level::warning,
          QStringLiteral("⚠️ BackendAPIClient: Invalid chat session ID format: ") + sessionId};
}

// An answer past a limit of its size (`what` says which) ends the request.
inline Log::Line answerTooLarge(const QString& what, qint64 received) {
  return {Log::Level::error,
          QStringLiteral("❌ CompletionStreamReader: ") + what +
              QStringLiteral(" after %1 bytes; the request is ended").arg(received)};
}

// A refused request's body is read up to a limit; a longer one ends the request.
inline Log::Line errorBodyCut(int status, qint64 limit) {
  return {Log::Level::warning,
          QStringLiteral(
              "⚠️ CompletionStreamReader: The body of status %1 is longer than %2 bytes; the "
              "request is ended")
              .arg(status)
              .arg(limit)};
}

}  // namespace velto::service_log
