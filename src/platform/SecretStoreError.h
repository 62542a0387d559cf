#pragma once

#include <QString>

namespace velto {

// The secret store failed or refused an operation (a locked keychain the user did not unlock,
// access denied, a broken entry). Its message comes from the store and never holds a secret.
struct SecretStoreError {
  QString message;

  QString description() const { return message; }
  bool operator==(const SecretStoreError&) const = default;
};

}  // namespace velto
