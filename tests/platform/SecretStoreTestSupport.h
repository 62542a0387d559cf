#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <ostream>

#include "TestSupport.h"
#include "platform/SecretStore.h"

namespace velto::test {

// The secret read under the key; a failed read fails the test.
inline QString readSecret(SecretStore& store, const QString& key) {
  auto result = await(store.read(key));
  if (!result) {
    ADD_FAILURE() << "read failed: " << result.error().description().toStdString();
    return QStringLiteral("<read failed>");
  }
  return *result;
}

// "success", or the description of the failure.
inline QString outcome(const Result<>& result) {
  return result ? QStringLiteral("success") : result.error().description();
}

}  // namespace velto::test
