#pragma once

#include "platform/LoginItemService.h"

namespace velto {

// The login item as an XDG autostart entry, `velto.desktop` in the user's autostart folder
// (`$XDG_CONFIG_HOME/autostart`), starting the program with `--background`. An entry with
// `Hidden=true` or `X-GNOME-Autostart-enabled=false` is one the user switched off; an enabled
// one whose `Exec` does not start this program is stale.
class XdgLoginItemService final : public LoginItemService {
 public:
  XdgLoginItemService(QString autostartFolder, QString executable);
  // The user's autostart folder, or the folder `VELTO_AUTOSTART_DIR` names.
  static QString userAutostartFolder();

  LoginItemStatus status() const override;
  Result<> enable() override;

  QString entryPath() const;
  // The Exec line's value for the program: quoted and escaped as desktop entries require.
  static QString execValue(const QString& executable);
  // The program an Exec value starts (its first argument, unquoted); empty when there is none.
  static QString execProgram(const QString& value);

 private:
  QString folder_;
  QString executable_;
};

}  // namespace velto
