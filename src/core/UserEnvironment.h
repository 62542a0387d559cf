#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

namespace velto {

// The environment of the programs Velto starts (the browser through xdg-open, the desktop's
// settings): the user's, without the variables that only tell Velto how to run (its settings
// file, login item folder and instance, how the demo's shortcut is chosen, the web engine's
// sandbox) nor those Velto set for itself.
class UserEnvironment {
 public:
  // Sets a variable for Velto alone: the programs it starts do not get it.
  static void setForVelto(const char* name, const QByteArray& value);

  static QProcessEnvironment forPrograms();
};

}  // namespace velto
