#pragma once

#include <QCoroTask>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "app/AppMenu.h"
#include "app/MainWindow.h"
#include "capture/DesktopOperation.h"
#include "workspace/UnsavedChangesDialog.h"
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
    // How to choose the shortcut where the settings file is not the user's to edit (the demo
    // writes its own anew for every run): "scripts/run-demo --hot-key", told as "<it>=KEYS" in
    // place of the setting and its file. Empty: the setting.
    QString hotKeyOption;
    // What "Quit Velto Completely" does once the workspace has saved.
    std::function<void()> quit = [] { QCoreApplication::quit(); };
    // Ends the process at once with the code, without the way out (Ctrl+C pressed again).
    std::function<void(int code)> exitNow = [](int code) {
      std::fflush(nullptr);
      std::_Exit(code);
    };
    // The time a signal comes.
    std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
  };

  // SIGINT this long after the first one (a person pressing Ctrl+C again in a terminal) ends the
  // process at once; any signal sooner, or another signal, joins the way out already taken (a
  // logout sends SIGHUP right after SIGTERM).
  static constexpr std::chrono::seconds kInterruptAgain{2};

  // How long the way out waits for a capture or a write-back in flight to put the field and the
  // clipboard back (its own bounds end it well before).
  static constexpr std::chrono::milliseconds kDesktopOperationWait{10000};

  VeltoApp(AppServices& services, Views views, Options options, QObject* parent = nullptr);
  ~VeltoApp() override;

  // Creates the window, or shows, raises and activates it.
  void open(const QString& id) override;
  QWidget* window(const QString& id) const;

  // Before the workspace goes: its page saves what it has not saved, at most 5 s, and a change
  // that could not be saved is shown to copy (WorkspacePageView::saveBeforeLeaving). True: go
  // on (also when no workspace is shown); false: the user chose to stay.
  QCoro::Task<bool> leaveWorkspace(LeaveReason reason);
  // The tray's and the page's Sign Out, and Quit: each saves the workspace first.
  // A sign-out the user gave up to stay succeeds and changes nothing.
  QCoro::Task<Result<>> signOut();
  // The one way out, taken by Quit, a termination signal and the desktop session's end: a
  // capture or write-back in flight first puts the field and the clipboard back (none starts
  // after), then the workspace saves, then Options::quit. Only Quit may ask (the user may stay);
  // on a signal or the session's end nobody is asked (a question already open ends unanswered),
  // and what could not be saved is logged by name. Signals that come while on the way join it,
  // but SIGINT kInterruptAgain after the first ends the process at once with 128 + its number.
  QCoro::Task<> quit();
  void quitOnSignal(int signal);
  void quitForSessionEnd();

  AppMenu& menu() { return *menu_; }
  bool hasTrayIcon() const { return tray_ != nullptr; }
  bool hasMenuBar() const { return menuBarUsed_; }

 private:
  QCoro::Task<> leave(LeaveReason reason);
  void endWithoutAsking();
  void takeTray();
  void tellShortcutUnavailable(const QString& reason);
  void tellSignInLinkIgnored();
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
  bool quitting_ = false;
  // Velto must end: no window asks.
  bool endRequested_ = false;
  bool signalled_ = false;
  std::optional<std::chrono::steady_clock::time_point> firstInterrupt_;
  // Held from the end of the desktop's last operation until the process ends.
  std::optional<DesktopOperation> lastOperation_;
};

}  // namespace velto
