#pragma once

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QString>
#include <QVersionNumber>
#include <chrono>
#include <functional>
#include <memory>

#include "app/AppServices.h"
#include "app/VeltoApp.h"
#include "core/Result.h"
#include "core/Settings.h"
#include "core/StateFile.h"
#include "inspectors/attributed_string/AttributedStringDebugController.h"
#include "inspectors/host/DeveloperFlags.h"
#include "inspectors/host/DeveloperMenu.h"
#include "inspectors/redline_editor/RedlineEditorWindow.h"
#include "inspectors/streaming/StreamingDebugController.h"
#include "platform/WebPage.h"
#include "updates/HttpsUpdateFeed.h"
#include "updates/UpdateManager.h"
#include "workspace/BridgeMethods.h"
#include "workspace/WorkspaceServices.h"

namespace velto {

class AppearanceMonitor;
class DocumentDebugWindowController;
class UpdateUserDriver;
class Scheduler;
class UrlIntake;

// The desktop's ports that only the whole program uses, beside the services' (DesktopPorts).
struct ProgramPorts {
  AppearanceMonitor& appearance;   // the views draw in it and follow its changes
  UpdateUserDriver& updateAlerts;  // tells of a new release
  // The engine of the workspace's pages, asked for the first time the workspace shows.
  std::function<Result<WebPageFactory*>()> webEngine;
};

// The whole program over the desktop's ports, built in dependency order: the settings and Velto's
// own state, the update
// checker (it only tells of a new release, through an alert whose "Download" opens the release's
// page), the shared services, the workspace's bridge methods, the windows and the tray (VeltoApp)
// with the views of their routes, and the developer tools with their menu. The views draw in the
// desktop's appearance and follow its changes. Nothing is sent or read before the event loop runs.
// The program builds one over the real desktop; tests build it over simulated ports.
class Program {
 public:
  struct Options {
    QString settingsFile = Settings::defaultFilePath();
    QString stateFile = StateFile::defaultFilePath();
    // The running version, which the update checker compares releases with.
    QVersionNumber version = QVersionNumber::fromString(QCoreApplication::applicationVersion());
    // How long a background start waits for a tray host (VeltoApp::Options::trayWait).
    std::chrono::milliseconds trayWait{10000};
    // $VELTO_HOTKEY_OPTION: how the demo's shortcut is chosen (VeltoApp::Options::hotKeyOption).
    QString hotKeyOption = qEnvironmentVariable("VELTO_HOTKEY_OPTION");
    // How long a hosted sign-in waits for its link (HostedSignInPages::setPendingFor).
    std::chrono::milliseconds signInWait{std::chrono::minutes(10)};
    // What "Quit Velto Completely" does once the workspace has saved.
    std::function<void()> quit = [] { QCoreApplication::quit(); };
    // What Ctrl+C pressed again while quitting does, and the signals' clock
    // (VeltoApp::Options::exitNow, now).
    std::function<void(int code)> exitNow = VeltoApp::Options{}.exitNow;
    std::function<std::chrono::steady_clock::time_point()> now = VeltoApp::Options{}.now;
  };

  Program(DesktopPorts desktop, ProgramPorts ports, CommandLine commandLine, Scheduler& scheduler,
          Options options);
  Program(DesktopPorts desktop, ProgramPorts ports, CommandLine commandLine, Scheduler& scheduler)
      : Program(desktop, std::move(ports), std::move(commandLine), scheduler, Options{}) {}
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Takes the intake's links and activations (none: no intake), and on the event loop's next
  // turn does the work that follows the start: the link Velto was started with, the hot key,
  // the login item, then the developer tools the command line opens.
  void start(UrlIntake* intake);

  Settings& settings() { return settings_; }
  StateFile& state() { return state_; }
  AppServices& services() { return services_; }
  VeltoApp& app() { return app_; }
  Updater& updater() { return updates_.updater(); }
  DeveloperMenu& developerMenu() { return developerMenu_; }

 private:
  // Steps of the start that build nothing, in their place among the members: the launch line
  // and the views' appearance before the services, where the settings are after them.
  struct Launched {
    explicit Launched(AppearanceMonitor& appearance);
  };
  struct SettingsTold {
    explicit SettingsTold(const Settings& settings);
  };

  DesktopPorts desktop_;
  ProgramPorts ports_;
  CommandLine commandLine_;
  Scheduler& scheduler_;
  // In construction order: each member is built from those above it.
  Settings settings_;
  StateFile state_;
  // The update feed's network. The account's and the backend's clients keep one each of their
  // own: each deletes its network first on the way out, so that its requests in flight end as
  // cancelled while the client is still whole.
  QNetworkAccessManager updateNetwork_;
  HttpsUpdateFeed updateFeed_;
  UpdateManager updates_;
  [[no_unique_address]] Launched launched_;
  AppServices services_;
  [[no_unique_address]] SettingsTold settingsTold_;
  // The page's 24 methods over the program's managers; in every workspace's table. The page's
  // Sign out is the program's: the workspace saves first.
  BridgeMethods bridgeMethods_;
  const WorkspaceServices workspace_;
  VeltoApp app_;
  // The developer tools: their controllers for the whole run, their menu last in the tray's.
  StreamingDebugController streamingInspector_;
  DeveloperMenu developerMenu_;
  AttributedStringDebugController attributedStringInspector_;
  // Made on first use.
  std::unique_ptr<DocumentDebugWindowController> documentInspector_;
  // The redline editor: a new window over a new model each time.
  RedlineEditorController redlineEditor_;
};

}  // namespace velto
