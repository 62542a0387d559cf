#pragma once

#include <QString>

// The lines the application writes for whoever reads Velto's log: links it would not take, and
// how it ended. The tests compare against the same texts.
namespace velto::app_log {

inline QString linkNotVelto() {
  return QStringLiteral("⚠️ UrlIntake: Ignored a link that is not a Velto link");
}
inline QString linkTooLong(qsizetype maxBytes) {
  return QStringLiteral("⚠️ UrlIntake: Refused a link longer than %1 bytes").arg(maxBytes);
}
// Also the reason a start gives when another Velto holds the socket.
inline QString socketHeldButSilent() {
  return QStringLiteral("Another Velto holds the link socket but does not answer");
}
inline QString socketHeldButSilentLine() {
  return QStringLiteral("⚠️ UrlIntake: ") + socketHeldButSilent();
}

// A start's link for another instance's Velto (`name`: core/Instance.h), which did not take it.
inline QString linkNotTakenByItsVelto(const QString& name) {
  return QStringLiteral("⚠️ UrlIntake: The link is for %1, which did not take it").arg(name);
}
// Why a start that only hands its link over ends without having done so.
inline QString linkNotTaken() {
  return QStringLiteral("The Velto this link is for did not take it; the link was not used");
}

inline QString settingsUnreadable(const QString& file, const QString& reason) {
  return QStringLiteral("⚠️ Program: Could not read %1: %2; Velto uses its built-in settings")
      .arg(file, reason);
}

// `settingKey` holds `setting`, which is no usable shortcut; `fallback` is used instead.
inline QString shortcutFallback(const QString& setting, const QString& settingKey,
                                const QString& fallback) {
  return QStringLiteral(
             "⚠️ AppDelegate: The shortcut \"%1\" of %2 is not one key with Ctrl, Alt or Meta; "
             "using %3")
      .arg(setting, settingKey, fallback);
}

// The launch, in its order.
inline QString initialized() {
  return QStringLiteral("🚀 veltoApp initialized");
}
inline QString launched() {
  return QStringLiteral("🚀 AppDelegate: Application did finish launching");
}
inline QString linkHandlerRegistered() {
  return QStringLiteral("📱 AppDelegate: URL handler registered");
}
inline QString loginItemEnabled() {
  return QStringLiteral("✅ AppDelegate: Login item enabled successfully");
}

// A link that reached the delegate; `url` is already redacted.
inline QString linkReceived(const QString& url) {
  return QStringLiteral("📱 AppDelegate: Received URL: ") + url;
}
inline QString signedInByLink() {
  return QStringLiteral("✅ AppDelegate: Successfully authenticated via deep link");
}

// Why a link that reached the delegate was not used; `url` is already redacted.
inline QString linkUnreadable() {
  return QStringLiteral("❌ AppDelegate: Failed to get URL from event");
}
inline QString unknownDeepLink(const QString& url) {
  return QStringLiteral("❓ AppDelegate: Unknown deep link: ") + url;
}
inline QString signInCodeIgnored() {
  return QStringLiteral("⚠️ AppDelegate: Ignored a sign-in code: no sign-in is pending");
}
inline QString linkForAnotherVelto(const QString& url) {
  return QStringLiteral("⚠️ AppDelegate: Ignored a link for another Velto: ") + url;
}
inline QString signInLinkIgnored() {
  return QStringLiteral(
      "⚠️ AppDelegate: Ignored a sign-in link: no sign-in from this Velto is pending");
}
inline QString deepLinkSignInFailed(const QString& reason) {
  return QStringLiteral("❌ AppDelegate: Failed to authenticate with deep link: ") + reason;
}

inline QString loginItemNotEnabled(const QString& reason) {
  return QStringLiteral("❌ AppDelegate: Failed to enable login item: ") + reason;
}

// `signal` as "SIGTERM", or "Signal <n>" where the system has no name for it.
inline QString quittingOnSignal(const QString& signal) {
  return QStringLiteral("🛑 VeltoApp: %1; quitting").arg(signal);
}
inline QString endingAtOnce(const QString& signal) {
  return QStringLiteral("🛑 VeltoApp: %1 while quitting; ending at once").arg(signal);
}
inline QString alreadyQuitting(const QString& signal) {
  return QStringLiteral("🛑 VeltoApp: %1 while quitting; the way out goes on").arg(signal);
}

}  // namespace velto::app_log
