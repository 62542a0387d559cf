#pragma once

#include <QString>

namespace velto {

// The desktop could not make the key events of a shortcut (no XTEST, no key for the letter, the
// sender gone). Nothing of the shortcut was sent.
struct KeySenderError {
  QString message;

  QString description() const { return message; }
  bool operator==(const KeySenderError&) const = default;
};

}  // namespace velto
