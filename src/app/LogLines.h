#pragma once

#include <QString>

#include "core/Log.h"

// The lines the application writes for whoever reads Velto's log: its launch and settings, links
// it would not take, the login item, and how it ended. The text without a class ("veltoApp
// initialized") is the system's own. The tests compare against the same lines.
namespace velto::app_log {

inline Log::Line linkNotVelto() {
  return {Log::Level::warning,
          QStringLiteral("⚠️ UrlIntake: Ignored a link that is not a Velto link")};
}
inline Log::Line linkTooLong(qsizetype maxBytes) {
  return {Log::Level::warning,
          QStringLiteral("⚠️ UrlIntake: Refused a link longer than %1 bytes").arg(maxBytes)};
}
// Also the reason a start gives when another Velto holds the socket.
inline QString socketHeldButSilent() {
  return QStringLiteral("Another Velto holds the link socket but does not answer");
}
inline Log::Line socketHeldButSilentLine() {
  return {Log::Level::warning, QStringLiteral("⚠️ UrlIntake: ") + socketHeldButSilent()};
}
// Why the link socket could not be listened on.
inline Log::Line socketNotListening(const QString& reason) {
  return {Log::Level::warning, QStringLiteral("⚠️ UrlIntake: ") + reason};
}

// A start's link for another instance's Velto (`name`: core/Instance.h), which did not take it.
inline Log::Line linkNotTakenByItsVelto(const QString& name) {
  return {Log::Level::warning,
          QStringLiteral("⚠️ UrlIntake: The link is for %1, which did not take it").arg(name)};
}
// Why a start that only hands its link over ends without having done so.
inline QString linkNotTaken() {
  return QStringLiteral("The Velto this link is for did not take it; the link was not used");
}

// The settings file in use and the backend's address (`backend` already redacted).
inline Log::Line settingsFile(const QString& file) {
  return {Log::Level::info, QStringLiteral("  - Settings: ") + file};
}
inline Log::Line backendAddress(const QString& backend) {
  return {Log::Level::info, QStringLiteral("  - Backend: ") + backend};
}
inline Log::Line settingsUnreadable(const QString& file, const QString& reason) {
  return {Log::Level::warning,
          QStringLiteral("⚠️ Program: Could not read %1: %2; Velto uses its built-in settings")
              .arg(file, reason)};
}

// Why the hot key could not be had.
inline Log::Line hotKeyNotRegistered(const QString& reason) {
  return {Log::Level::error, QStringLiteral("❌ AppDelegate: ") + reason};
}
// `settingKey` holds `setting`, which is no usable shortcut; `fallback` is used instead.
inline Log::Line shortcutFallback(const QString& setting, const QString& settingKey,
                                  const QString& fallback) {
  return {
      Log::Level::warning,
      QStringLiteral(
          "⚠️ AppDelegate: The shortcut \"%1\" of %2 is not one key with Ctrl, Alt or Meta; "
          "using %3")
          .arg(setting, settingKey, fallback)};
}

// The launch, in its order.
inline Log::Line initialized() {
  return {Log::Level::info, QStringLiteral("🚀 veltoApp initialized")};
}
inline Log::Line launched() {
  return {Log::Level::info, QStringLiteral("🚀 AppDelegate: Application did finish launching")};
}
inline Log::Line linkHandlerRegistered() {
  return {Log::Level::info, QStringLiteral("📱 AppDelegate: URL handler registered")};
}
inline Log::Line loginItemAlreadyEnabled() {
  return {Log::Level::info, QStringLiteral("✅ AppDelegate: Login item already enabled")};
}
inline Log::Line loginItemDisabledByUser() {
  return {Log::Level::info, QStringLiteral("ℹ️ AppDelegate: Login item disabled by user")};
}
// After a move or a reinstall the login item would start a program that is not there.
inline Log::Line loginItemStale() {
  return {Log::Level::info,
          QStringLiteral("🔄 AppDelegate: Login item starts another program; writing it again")};
}
inline Log::Line loginItemEnabled() {
  return {Log::Level::info, QStringLiteral("✅ AppDelegate: Login item enabled successfully")};
}

// A link that reached the delegate; `url` is already redacted.
inline Log::Line handleUrlEventCalled() {
  return {Log::Level::info, QStringLiteral("🎯 AppDelegate: handleURLEvent called")};
}
inline Log::Line linkReceived(const QString& url) {
  return {Log::Level::info, QStringLiteral("📱 AppDelegate: Received URL: ") + url};
}
inline Log::Line processingDeepLink() {
  return {Log::Level::info, QStringLiteral("🔗 AppDelegate: Processing deep link")};
}
inline Log::Line tokensFound() {
  return {Log::Level::info, QStringLiteral("🔐 AppDelegate: Authentication tokens found")};
}
inline Log::Line authenticating() {
  return {Log::Level::info,
          QStringLiteral("🔄 AppDelegate: Attempting to authenticate with Supabase...")};
}
inline Log::Line signedInByLink() {
  return {Log::Level::info,
          QStringLiteral("✅ AppDelegate: Successfully authenticated via deep link")};
}

// Why a link that reached the delegate was not used; `url` is already redacted.
inline Log::Line linkUnreadable() {
  return {Log::Level::warning, QStringLiteral("❌ AppDelegate: Failed to get URL from event")};
}
inline Log::Line unknownDeepLink(const QString& url) {
  return {Log::Level::warning, QStringLiteral("❓ AppDelegate: Unknown deep link: ") + url};
}
inline Log::Line signInCodeIgnored() {
  return {Log::Level::warning,
          QStringLiteral("⚠️ AppDelegate: Ignored a sign-in code: no sign-in is pending")};
}
inline Log::Line linkForAnotherVelto(const QString& url) {
  return {Log::Level::warning,
          QStringLiteral("⚠️ AppDelegate: Ignored a link for another Velto: ") + url};
}
inline Log::Line signInLinkIgnored() {
  return {Log::Level::warning,
          QStringLiteral(
              "⚠️ AppDelegate: Ignored a sign-in link: no sign-in from this Velto is pending")};
}
inline Log::Line deepLinkSignInFailed(const QString& reason) {
  return {Log::Level::error,
          QStringLiteral("❌ AppDelegate: Failed to authenticate with deep link: ") + reason};
}

inline Log::Line loginItemNotEnabled(const QString& reason) {
  return {Log::Level::error,
          QStringLiteral("❌ AppDelegate: Failed to enable login item: ") + reason};
}

// `signal` as "SIGTERM", or "Signal <n>" where the system has no name for it.
inline Log::Line quittingOnSignal(const QString& signal) {
  return {Log::Level::info, QStringLiteral("🛑 VeltoApp: %1; quitting").arg(signal)};
}
inline Log::Line endingAtOnce(const QString& signal) {
  return {Log::Level::warning,
          QStringLiteral("🛑 VeltoApp: %1 while quitting; ending at once").arg(signal)};
}
inline Log::Line alreadyQuitting(const QString& signal) {
  return {Log::Level::info,
          QStringLiteral("🛑 VeltoApp: %1 while quitting; the way out goes on").arg(signal)};
}
inline Log::Line quittingForSessionEnd() {
  return {Log::Level::info,
          QStringLiteral("🛑 VeltoApp: The desktop session is ending; quitting")};
}
// A capture or write-back in flight ends before Velto does, within a limit.
inline Log::Line waitingForDesktopOperation() {
  return {Log::Level::info,
          QStringLiteral("⏳ VeltoApp: Waiting for the desktop operation to put the field back")};
}
inline Log::Line desktopOperationNotEnded() {
  return {Log::Level::warning,
          QStringLiteral("⚠️ VeltoApp: The desktop operation did not end in time; quitting "
                         "without its clean-up (the field may keep the marker, the clipboard "
                         "Velto's copy)")};
}
inline Log::Line quitting() {
  return {Log::Level::info, QStringLiteral("👋 VeltoApp: Quitting")};
}

}  // namespace velto::app_log
