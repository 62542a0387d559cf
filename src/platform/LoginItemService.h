#pragma once

#include <QString>

#include "core/Result.h"

namespace velto {

enum class LoginItemStatus {
  enabled,         // Velto starts with the session
  disabledByUser,  // an entry is there, switched off by the user
  notRegistered,   // no entry
  stale,           // an entry that starts another program (Velto was moved or reinstalled)
};

// The login item could not be written (an unwritable folder, a full disk).
struct LoginItemError {
  QString message;

  QString description() const { return message; }
  bool operator==(const LoginItemError&) const = default;
};

// Whether Velto starts when the user logs in.
class LoginItemService {
 public:
  virtual ~LoginItemService() = default;
  virtual LoginItemStatus status() const = 0;
  // Registers Velto to start, in the background, with the session; replaces a stale entry.
  virtual Result<> enable() = 0;
};

}  // namespace velto
