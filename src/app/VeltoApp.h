#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/AppMenu.h"
#include "app/MainWindow.h"
#include "workspace/WindowOpener.h"

namespace velto {

class AppServices;

// The program's windows and its tray: the main window ("main-window") and the permissions
// window ("permissions-manager"), made on first open and brought forward after, and the tray
// icon with the menu. Without a tray host the menu becomes the main window's menu bar "Velto".
class VeltoApp : public QObject, public WindowOpener {
  Q_OBJECT

 public:
  struct Views {
    MainWindow::Views main;
    std::function<QWidget*()> permissions;
  };
  struct Options {
    QIcon trayIcon;
    // Started by the login item: the main window stays closed, unless no tray host appears.
    bool background = false;
    std::chrono::milliseconds trayWait{10000};
  };

  VeltoApp(AppServices& services, Views views, Options options, QObject* parent = nullptr);
  ~VeltoApp() override;

  // Creates the window, or shows, raises and activates it.
  void open(const QString& id) override;
  QWidget* window(const QString& id) const;

  AppMenu& menu() { return *menu_; }
  bool hasTrayIcon() const { return tray_ != nullptr; }
  bool hasMenuBar() const { return menuBarUsed_; }

 private:
  void takeTray();
  void tellShortcutUnavailable(const QString& reason);
  void useMenuBar();
  MainWindow& mainWindow();

  AppServices& services_;
  Views views_;
  Options options_;
  std::unique_ptr<AppMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  QPointer<MainWindow> mainWindow_;
  QPointer<QWidget> permissionsWindow_;
  QTimer trayWait_;
  bool menuBarUsed_ = false;
};

}  // namespace velto
