// Velto's entry point and composition root: the one place that creates the shared services and
// chooses the real desktop implementations.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "app/IncomingLinks.h"
#include "app/UrlIntake.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "platform/x11/DesktopUrlOpener.h"
#include "platform/x11/KeychainSecretStore.h"
#include "service/AuthenticationManager.h"
#include "service/BackendAPIClient.h"
#include "service/HostedSignInPages.h"
#include "service/OnboardingManager.h"

using namespace velto;
using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(u"velto"_s);
  QApplication::setApplicationDisplayName(u"Velto"_s);

  // `velto <link>` from the desktop hands the link to the Velto that is already running.
  const QStringList arguments = QApplication::arguments();
  const QString link = arguments.size() > 1 ? arguments.at(1) : QString();
  if (UrlIntake::forwardToRunningInstance(UrlIntake::defaultServerName(), link)) {
    return 0;
  }
  UrlIntake intake;
  intake.listen();

  Settings settings;
  KeychainSecretStore secrets(u"velto"_s);
  DesktopUrlOpener browser;
  AuthenticationManager account({settings.authProjectUrl(), settings.authAnonKey()}, secrets,
                                browser);
  BackendAPIClient backend(settings.backendBaseUrl(), account);
  OnboardingManager onboarding(backend, account);
  HostedSignInPages signInPages(settings.authSignInSite(), browser);
  IncomingLinks links(account, signInPages);
  QObject::connect(&intake, &UrlIntake::urlReceived, &app,
                   [&links](const QUrl& url) { links.handle(url); });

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

  if (UrlIntake::isVeltoLink(QUrl(link))) {
    QTimer::singleShot(0, &app, [&links, link] { links.handle(QUrl(link)); });
  }
  return QApplication::exec();
}
