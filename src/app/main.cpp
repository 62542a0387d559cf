// Velto's entry point and composition root: the one place that creates the shared services and
// chooses the real desktop implementations.
#include <QApplication>
#include <QCoroTask>
#include <QTimer>

#include "app/AppServices.h"
#include "app/UrlIntake.h"
#include "app/VeltoApp.h"
#include "core/Log.h"
#include "platform/x11/DesktopUrlOpener.h"
#include "shell/MainWindowView.h"
#include "shell/OnboardingView.h"
#include "shell/PermissionsView.h"
#include "platform/x11/KeychainSecretStore.h"
#include "platform/x11/PortalAppearanceMonitor.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11FocusProbe.h"
#include "platform/x11/X11KeySender.h"
#include "platform/x11/X11HotKeyService.h"
#include "platform/x11/X11PermissionProbe.h"
#include "platform/x11/X11ScreenCapture.h"
#include "platform/x11/XdgLoginItemService.h"
#include "ui/ImageAssets.h"
#include "ui/Palette.h"

using namespace velto;
using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(u"velto"_s);
  QApplication::setApplicationDisplayName(u"Velto"_s);
  // Velto lives in the tray: closing its windows does not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(ui::ImageAssets::icon(u"IconSimple"_s));

  // `velto <link>` from the desktop hands the link to the Velto that is already running. Both
  // steps wait on the event loop, each for at most UrlIntake::kAnswerBound. `--background` is
  // the login item's start.
  QStringList positional = QApplication::arguments().mid(1);
  const bool background = positional.removeAll(u"--background"_s) > 0;
  const QString link = positional.value(0);
  const QString serverName = UrlIntake::defaultServerName();
  auto forwarding = UrlIntake::forwardToRunningInstance(serverName, link);
  if (QCoro::waitFor(forwarding)) {
    return 0;
  }
  UrlIntake intake(serverName);
  auto listening = intake.listen();
  QCoro::waitFor(listening);

  Log::write(u"🚀 veltoApp initialized"_s);

  // The real desktop.
  KeychainSecretStore secrets(u"velto"_s);
  DesktopUrlOpener browser;
  X11Clipboard clipboard;
  X11KeySender keys;
  X11FocusProbe focus;
  X11PermissionProbe permissions;
  X11ScreenCapture screen;
  X11HotKeyService hotKeys;
  XdgLoginItemService loginItem(XdgLoginItemService::userAutostartFolder(),
                                QApplication::applicationFilePath());
  // The views draw in the desktop's appearance and follow its changes.
  PortalAppearanceMonitor appearance;
  ui::Palette::setCurrent(appearance.appearance());
  appearance.onChange([](Appearance now) { ui::Palette::setCurrent(now); });
  AppServices services(
      {secrets, browser, clipboard, keys, focus, permissions, screen, hotKeys, loginItem});
  const Settings& settings = services.settings();
  Log::detail(u"Settings: "_s + settings.filePath());
  Log::detail(u"Backend: "_s + Log::redactUrl(settings.backendBaseUrl()));

  // The main window's routes and the permissions window.
  VeltoApp::Views views{
      .main = {.signIn = [&services] {
                 return new shell::MainWindowView(services.account(), services.signInPages());
               },
               .workspace = [] { return new QWidget; },
               .onboarding = [&services] {
                 return new shell::OnboardingView(services.onboarding(), services.permissionsManager());
               }},
      .permissions = [&services] { return new shell::PermissionsView(services.permissionsManager()); },
  };
  VeltoApp velto(services, std::move(views),
                 {.trayIcon = ui::ImageAssets::icon(u"VeltoMenuBar"_s), .background = background});
  QObject::connect(&intake, &UrlIntake::activationRequested, &velto,
                   [&velto] { velto.open(u"main-window"_s); });

  const QString launchLink = UrlIntake::isVeltoLink(QUrl(link)) ? link : QString();
  QTimer::singleShot(0, &app, [&services, &intake, launchLink] {
    services.delegate().applicationDidFinishLaunching(&intake, launchLink);
  });
  return QApplication::exec();
}
