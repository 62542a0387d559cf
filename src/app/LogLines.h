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

// `signal` as "SIGTERM", or "Signal <n>" where the system has no name for it.
inline QString quittingOnSignal(const QString& signal) {
  return QStringLiteral("🛑 VeltoApp: %1; quitting").arg(signal);
}
inline QString endingAtOnce(const QString& signal) {
  return QStringLiteral("🛑 VeltoApp: %1 while quitting; ending at once").arg(signal);
}

}  // namespace velto::app_log
