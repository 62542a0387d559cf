#pragma once

#include <QString>

// The lines the X11 ports write for whoever reads Velto's log; the tests compare against the
// same texts.
namespace velto::x11_log {

// A user without a keyring signs in again on every start: this line says why.
inline QString sessionKeptInMemory() {
  return QStringLiteral(
      "⚠️ KeychainSecretStore: No secret service available; the session is kept in memory for "
      "this run");
}

}  // namespace velto::x11_log
