#pragma once

#include <QString>
#include <memory>

class QSettings;

namespace velto {

class Settings;

// What Velto keeps for itself between runs (the last update check, window places), in a file of
// its own, so that the user's settings file is only ever read. A key the state does not hold yet
// reads as the settings file has it (where older versions kept it); that value stays there.
class StateFile {
 public:
  // velto/state.conf (the instance's folder: core/Instance.h) in $XDG_STATE_HOME when that is an
  // absolute path, else in ~/.local/state.
  static QString defaultFilePath();

  StateFile(const QString& filePath, const Settings& settings);
  ~StateFile();
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;

  QString filePath() const;
  QString value(const char* key) const;
  void setValue(const char* key, const QString& value);

 private:
  std::unique_ptr<QSettings> store_;
  const Settings& settings_;
};

}  // namespace velto
