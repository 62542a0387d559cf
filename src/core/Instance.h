#pragma once

#include <QString>

namespace velto {

// Which Velto this is. An installed Velto is "velto"; a run that must keep apart from it (the
// demo) sets VELTO_INSTANCE and is "velto-<that name>". The name keys what two Veltos of one user
// must not share: the keyring item's service, the socket that takes links, and the folders of the
// settings, the state and the screenshots.
class Instance {
 public:
  // "velto", or "velto-" and VELTO_INSTANCE with any character but letters, digits, '-' and '_'
  // made '-' (it becomes part of a file name).
  static QString name();
};

}  // namespace velto
