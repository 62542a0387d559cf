// Velto's entry point and composition root: the one place that creates the shared services and
// chooses the real desktop implementations.
#include <QApplication>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QVersionNumber>
#include <cstdio>

#include "app/AppServices.h"
#include "app/UrlIntake.h"
#include "app/VeltoApp.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "inspectors/AttributedStringDebugController.h"
#include "inspectors/DeveloperFlags.h"
#include "inspectors/DeveloperMenu.h"
#include "inspectors/DocumentDebugWindowController.h"
#include "inspectors/RedlineEditorWindow.h"
#include "inspectors/StreamingDebugController.h"
#include "platform/WebEngineStartup.h"
#include "platform/x11/AtSpiBus.h"
#include "platform/x11/DesktopUrlOpener.h"
#include "platform/x11/KeychainSecretStore.h"
#include "platform/x11/PortalAppearanceMonitor.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11FocusProbe.h"
#include "platform/x11/X11HotKeyService.h"
#include "platform/x11/X11KeySender.h"
#include "platform/x11/X11PermissionProbe.h"
#include "platform/x11/X11ScreenCapture.h"
#include "platform/x11/X11WindowPlacement.h"
#include "platform/x11/XdgLoginItemService.h"
#include "shell/MainWindowView.h"
#include "shell/OnboardingView.h"
#include "shell/PermissionsView.h"
#include "ui/ImageAssets.h"
#include "ui/Palette.h"
#include "updates/CheckForUpdatesView.h"
#include "updates/HttpsUpdateFeed.h"
#include "updates/MessageBoxUserDriver.h"
#include "updates/UpdateManager.h"
#include "workspace/BridgeMethods.h"
#include "workspace/ReactWorkspaceView.h"
#include "workspace/WebEngineModule.h"
#include "workspace/WorkspaceServices.h"

using namespace velto;
using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
  prepareWebEngine();
  QApplication app(argc, argv);
  QApplication::setApplicationName(u"velto"_s);
  QApplication::setApplicationDisplayName(u"Velto"_s);
  QApplication::setApplicationVersion(QStringLiteral(VELTO_VERSION));
  // Velto lives in the tray: closing its windows does not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(ui::ImageAssets::icon(u"IconSimple"_s));

  // `velto <link>` from the desktop hands the link to the Velto that is already running, or this
  // start becomes the one Velto that receives links. It waits on the event loop, within
  // UrlIntake's bounds. `--background` is the login item's start; the developer options open
  // the developer tools.
  const auto commandLine = readCommandLine(QApplication::arguments());
  if (!commandLine) {
    std::fprintf(stderr, "%s\n", qPrintable(commandLine.error().message));
    return CommandLineError::kExitCode;
  }
  if (commandLine->help) {
    std::fputs(qPrintable(commandLineHelp() + u'\n'), stdout);
    return 0;
  }
  const QString link = commandLine->link;
  UrlIntake intake(UrlIntake::defaultServerName());
  auto starting = intake.start(link);
  const Result<UrlIntake::Role> role = QCoro::waitFor(starting);
  if (!role) {
    // Going on would make a second Velto beside one that does not answer.
    std::fprintf(stderr, "velto: %s\n", qPrintable(role.error().description()));
    return 1;
  }
  if (*role == UrlIntake::Role::forwarded) {
    if (commandLine->developer.any()) {
      // The running Velto takes only links.
      std::fprintf(stderr, "%s\n", qPrintable(developerOptionsNotForwardedMessage()));
      return kDeveloperOptionsNotForwardedExitCode;
    }
    return 0;
  }

  // The update checker is configured before anything else starts; it only tells of a new
  // release, through an alert whose "Download" opens the release's page.
  DesktopUrlOpener browser;
  Settings updateSettings;
  QNetworkAccessManager updateNetwork;
  HttpsUpdateFeed updateFeed(updateNetwork, updateSettings);
  MessageBoxUserDriver updateAlerts;
  UpdateManager updates({updateFeed, updateAlerts, browser, updateSettings, QtScheduler::shared()},
                        QVersionNumber::fromString(QApplication::applicationVersion()));

  Log::write(u"🚀 veltoApp initialized"_s);

  // The real desktop.
  KeychainSecretStore secrets(u"velto"_s);
  X11Clipboard clipboard;
  X11KeySender keys;
  X11FocusProbe focus;
  X11PermissionProbe permissions;
  X11ScreenCapture screen;
  X11HotKeyService hotKeys;
  XdgLoginItemService loginItem(XdgLoginItemService::userAutostartFolder(),
                                QApplication::applicationFilePath());
  X11WindowPlacement windowPlacement;
  // The views draw in the desktop's appearance and follow its changes.
  PortalAppearanceMonitor appearance;
  ui::Palette::setCurrent(appearance.appearance());
  appearance.onChange([](Appearance now) { ui::Palette::setCurrent(now); });
  AtSpiBus accessibilityBus;
  AppServices services({secrets, browser, clipboard, keys, focus, permissions, screen, hotKeys,
                        loginItem, windowPlacement, &accessibilityBus});
  const Settings& settings = services.settings();
  Log::detail(u"Settings: "_s + settings.filePath());
  Log::detail(u"Backend: "_s + Log::redactUrl(settings.backendBaseUrl()));

  // The workspace: a web page in the web engine module, loaded when it first shows.
  WebEngineModule webEngine;
  // The page's 24 methods over the program's managers; in every workspace's table.
  // The page's Sign out is the program's: the workspace saves first.
  VeltoApp* program = nullptr;
  BridgeMethods bridgeMethods({services.account(), services.usage(), services.history(),
                               services.voices(), services.library(), browser,
                               services.notifications(), [&program] { return program->signOut(); }});
  const WorkspaceServices workspace{
      .appearance = appearance,
      .notifications = services.notifications(),
      .browser = browser,
      .events = {services.account(), services.usage(), services.voices()},
      .installMethods =
          [&bridgeMethods](BridgeDispatcher& bridge) { bridgeMethods.install(bridge); },
  };
  WindowOpener* windows = nullptr;

  // The main window's routes and the permissions window.
  VeltoApp::Views views{
      .main = {.signIn =
                   [&services] {
                     return new shell::MainWindowView(services.account(), services.signInPages());
                   },
               .workspace =
                   [&webEngine, &workspace, &windows] {
                     return new ReactWorkspaceView([&webEngine] { return webEngine.factory(); },
                                                   workspace, *windows);
                   },
               .onboarding =
                   [&services] {
                     return new shell::OnboardingView(services.onboarding(),
                                                      services.permissionsManager());
                   }},
      .permissions =
          [&services] { return new shell::PermissionsView(services.permissionsManager()); },
  };
  VeltoApp velto(services, std::move(views),
                 {.trayIcon = ui::ImageAssets::icon(u"VeltoMenuBar"_s),
                  .background = commandLine->background});
  windows = &velto;
  program = &velto;
  // The developer tools: their controllers for the whole run, their menu last in the tray's.
  StreamingDebugController streamingInspector(services.notifications(), services.account(),
                                              services.backend());
  DeveloperMenu developerMenu(services.notifications());
  AttributedStringDebugController attributedStringInspector(
      services.notifications(),
      {clipboard, keys, focus, permissions, services.capture(),
       services.settings().excludedWindowClasses()},
      services.backend(), services.screenshots(), QtScheduler::shared());
  // The capture waits, so that the developer's field, not the menu or the terminal, has the focus.
  developerMenu.connectItem(
      DeveloperInspector::attributedString,
      [&attributedStringInspector, delay = commandLine->developer.captureDelay] {
        attributedStringInspector.postAfter(delay);
      });
  // The document inspector's controller is made on first use and lives as long as the menu.
  developerMenu.connectItem(
      DeveloperInspector::document,
      [&services, &clipboard,
       inspector = std::make_shared<std::unique_ptr<DocumentDebugWindowController>>()] {
        if (!*inspector) {
          *inspector = std::make_unique<DocumentDebugWindowController>(
              services.library(), services.account(), clipboard, services.settings(),
              QtScheduler::shared());
        }
        (*inspector)->show();
      });
  // The redline editor: a new window over a new model each time.
  RedlineEditorController redlineEditor(clipboard, QtScheduler::shared(),
                                        commandLine->developer.redlineTextFile);
  developerMenu.connectItem(DeveloperInspector::redlineEditor,
                            [&redlineEditor] { redlineEditor.showWindow(); });
  if (DeveloperMenu::isPresent(commandLine->developer, services.settings())) {
    velto.menu().setTrailingMenu(developerMenu.createMenu(&velto.menu()));
  }
  velto.menu().setUpdateItem(
      new CheckForUpdatesView(updates.updater(), QtScheduler::shared(), &velto));
  QObject::connect(&intake, &UrlIntake::activationRequested, &velto,
                   [&velto] { velto.open(u"main-window"_s); });

  const QString launchLink = UrlIntake::isVeltoLink(QUrl(link)) ? link : QString();
  const QList<DeveloperInspector> inspectors = commandLine->developer.inspectors;
  QTimer::singleShot(0, &app, [&services, &intake, launchLink, &developerMenu, inspectors] {
    services.delegate().applicationDidFinishLaunching(&intake, launchLink);
    for (const DeveloperInspector inspector : inspectors)
      developerMenu.open(inspector);
  });
  return QApplication::exec();
}
