#pragma once

#include <QMenu>
#include <QPointer>
#include <functional>
#include <optional>

#include "platform/HotKeyService.h"

namespace velto {

class AuthenticationManager;

// The menu of the tray icon (or of the main window's menu bar without a tray):
// "Open Velto Workspace" | [the update check] "Open Permissions" | "Quit Velto Completely",
// "Sign Out" while signed in | the shortcut that starts Velto, as a disabled line. It is rebuilt
// when the sign-in changes.
class AppMenu : public QMenu {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void()> openWorkspace;
    std::function<void()> openPermissions;
    std::function<void()> quit;
    std::function<void()> signOut;
  };

  AppMenu(AuthenticationManager& account, HotKey startShortcut, Actions actions,
          QWidget* parent = nullptr);

  // The update check's item, placed after the first divider; the caller keeps it.
  void setUpdateItem(QAction* item);
  // A submenu after everything else; the caller keeps it.
  void setTrailingMenu(QMenu* menu);
  // The shortcut could not be taken: its line says so and why.
  void setShortcutUnavailable(const QString& reason);

  // "Ctrl + Shift + Y to Start!"
  static QString startLine(const HotKey& shortcut);
  // "Shortcut unavailable: Ctrl+Shift+Y is in use by another application"
  static QString unavailableLine(const QString& reason);

 private:
  void rebuild();

  AuthenticationManager& account_;
  HotKey startShortcut_;
  std::optional<QString> unavailable_;
  Actions actions_;
  QPointer<QAction> updateItem_;
  QPointer<QMenu> trailingMenu_;
};

}  // namespace velto
