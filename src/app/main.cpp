// Velto's entry point and composition root: the one place that creates the shared services and
// chooses the real desktop implementations.
#include <QApplication>
#include <QCoroTask>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "app/AppServices.h"
#include "app/UrlIntake.h"
#include "core/Log.h"
#include "platform/x11/DesktopUrlOpener.h"
#include "platform/x11/KeychainSecretStore.h"
#include "platform/x11/PortalAppearanceMonitor.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11FocusProbe.h"
#include "platform/x11/X11KeySender.h"
#include "platform/x11/X11HotKeyService.h"
#include "platform/x11/X11PermissionProbe.h"
#include "platform/x11/X11ScreenCapture.h"
#include "platform/x11/XdgLoginItemService.h"
#include "ui/Palette.h"

using namespace velto;
using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(u"velto"_s);
  QApplication::setApplicationDisplayName(u"Velto"_s);

  // `velto <link>` from the desktop hands the link to the Velto that is already running. Both
  // steps wait on the event loop, each for at most UrlIntake::kAnswerBound.
  const QStringList arguments = QApplication::arguments();
  const QString link = arguments.size() > 1 ? arguments.at(1) : QString();
  const QString serverName = UrlIntake::defaultServerName();
  auto forwarding = UrlIntake::forwardToRunningInstance(serverName, link);
  if (QCoro::waitFor(forwarding)) {
    return 0;
  }
  UrlIntake intake(serverName);
  auto listening = intake.listen();
  QCoro::waitFor(listening);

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
  Settings& settings = services.settings();
  AuthenticationManager& account = services.account();

  Log::write(u"🚀 veltoApp initialized"_s);
  Log::detail(u"Settings: "_s + settings.filePath());
  Log::detail(u"Backend: "_s + Log::redactUrl(settings.backendBaseUrl()));

  QWidget window;
  window.setObjectName(u"main-window"_s);
  window.resize(480, 320);
  auto* layout = new QVBoxLayout(&window);
  auto* status = new QLabel(QObject::tr("You are signed out."), &window);
  status->setAlignment(Qt::AlignCenter);
  layout->addWidget(status);
  const auto showAccount = [&account, status] {
    status->setText(account.isAuthenticated()
                        ? QObject::tr("Signed in as %1.")
                              .arg(account.userDisplayName().value_or(
                                  account.userEmail().value_or(QObject::tr("unknown"))))
                        : QObject::tr("You are signed out."));
  };
  QObject::connect(&account, &AuthenticationManager::isAuthenticatedChanged, status, showAccount);
  QObject::connect(&account, &AuthenticationManager::userDisplayNameChanged, status, showAccount);
  QObject::connect(&intake, &UrlIntake::activationRequested, &window, [&window] {
    window.show();
    window.raise();
    window.activateWindow();
  });
  window.show();

  const QString launchLink = UrlIntake::isVeltoLink(QUrl(link)) ? link : QString();
  QTimer::singleShot(0, &app, [&services, &intake, launchLink] {
    services.delegate().applicationDidFinishLaunching(&intake, launchLink);
  });
  return QApplication::exec();
}
