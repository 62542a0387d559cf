// Velto's entry point: the single-instance hand-off, then the program (app/Program.h) over the
// real desktop.
#include <QApplication>
#include <QCoroTask>
#include <QSessionManager>
#include <cstdio>
#include <optional>

#include "app/Program.h"
#include "app/UrlIntake.h"
#include "core/Allocator.h"
#include "core/Instance.h"
#include "core/Scheduler.h"
#include "inspectors/host/DeveloperFlags.h"
#include "platform/WebEngineStartup.h"
#include "platform/x11/AtSpiBus.h"
#include "platform/x11/DesktopUrlOpener.h"
#include "platform/x11/KeychainSecretStore.h"
#include "platform/x11/PortalAppearanceMonitor.h"
#include "platform/x11/TerminationSignals.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11FocusProbe.h"
#include "platform/x11/X11HotKeyService.h"
#include "platform/x11/X11KeySender.h"
#include "platform/x11/X11PermissionProbe.h"
#include "platform/x11/X11ScreenCapture.h"
#include "platform/x11/X11WindowPlacement.h"
#include "platform/x11/XdgLoginItemService.h"
#include "ui/ImageAssets.h"
#include "updates/MessageBoxUserDriver.h"
#include "workspace/WebEngineModule.h"

// After the Qt headers: Xlib defines macros that clash with Qt's names.
#include <X11/Xlib.h>

using namespace velto;
using namespace Qt::StringLiterals;

namespace {

// Why the X11 display Qt is about to open cannot be used; nothing when it can, or when Qt is told
// to use another platform (the tests' offscreen one). Qt itself would abort the process with a
// message about reinstalling it.
std::optional<QString> displayProblem(const QStringList& arguments) {
  const auto option = [&](const QString& name) -> std::optional<QString> {
    const qsizetype at = arguments.indexOf(name);
    if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
    return arguments[at + 1];
  };
  const QString platform = option(u"-platform"_s).value_or(qEnvironmentVariable("QT_QPA_PLATFORM"));
  if (!platform.isEmpty() && !platform.startsWith(u"xcb"_s)) return std::nullopt;
  const QString name = option(u"-display"_s).value_or(qEnvironmentVariable("DISPLAY"));
  if (name.isEmpty()) {
    return u"no X11 display is set (DISPLAY is empty): Velto needs an X11 session"_s;
  }
  Display* display = XOpenDisplay(name.toLocal8Bit().constData());
  if (!display) {
    return u"cannot open the X11 display \"%1\": Velto needs an X11 session"_s.arg(name);
  }
  XCloseDisplay(display);
  return std::nullopt;
}

// A command line that asks for help or cannot be used is answered before anything opens the
// display, so that the answer comes where there is none (QApplication ends the process without
// one). The exit code, when the start ends here.
std::optional<int> answerBeforeTheDisplay(int argc, char** argv) {
  const QCoreApplication core(argc, argv);
  const auto commandLine = readCommandLine(QCoreApplication::arguments());
  if (!commandLine) {
    std::fprintf(stderr, "%s\n", qPrintable(commandLine.error().message));
    return CommandLineError::kExitCode;
  }
  if (commandLine->help) {
    std::fputs(qPrintable(commandLineHelp() + u'\n'), stdout);
    return 0;
  }
  if (const auto problem = displayProblem(QCoreApplication::arguments())) {
    std::fprintf(stderr, "velto: %s\n", qPrintable(*problem));
    return CommandLineError::kExitCode;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  keepFreedMemoryForReuse();
  if (const auto ended = answerBeforeTheDisplay(argc, argv)) return *ended;
  prepareWebEngine();
  QApplication app(argc, argv);
  QApplication::setApplicationName(u"velto"_s);
  QApplication::setApplicationDisplayName(u"Velto"_s);
  QApplication::setApplicationVersion(QStringLiteral(VELTO_VERSION));
  // Velto lives in the tray: closing its windows does not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(ui::ImageAssets::icon(u"IconSimple"_s));

  // `velto <link>` from the desktop hands the link to the Velto that is already running (the one
  // of the instance the link names), or this start becomes the one Velto that receives links;
  // with `--hand-over` it never does. It waits on the event loop, within UrlIntake's bounds.
  // `--background` is the login item's start; the developer options open the developer tools. Read
  // again without Qt's options, which QApplication took.
  const auto commandLine = readCommandLine(QApplication::arguments());
  if (!commandLine) {
    std::fprintf(stderr, "%s\n", qPrintable(commandLine.error().message));
    return CommandLineError::kExitCode;
  }
  const QString link = commandLine->link;
  UrlIntake intake(UrlIntake::defaultServerName(), QtScheduler::shared());
  auto starting = intake.start(link, commandLine->handOverOnly ? UrlIntake::Reach::handOverOnly
                                                               : UrlIntake::Reach::mayReceive);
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

  // The real desktop.
  // The installed Velto's session is not the demo's: each instance has its keyring item.
  KeychainSecretStore secrets(Instance::name());
  DesktopUrlOpener browser;
  X11Clipboard clipboard;
  X11KeySender keys;
  X11FocusProbe focus;
  X11PermissionProbe permissions;
  X11ScreenCapture screen;
  X11HotKeyService hotKeys;
  XdgLoginItemService loginItem(XdgLoginItemService::userAutostartFolder(),
                                QApplication::applicationFilePath());
  X11WindowPlacement windowPlacement;
  PortalAppearanceMonitor appearance;
  MessageBoxUserDriver updateAlerts;
  // The workspace: a web page in the web engine module, loaded when it first shows.
  WebEngineModule webEngine;
  AtSpiBus accessibilityBus;
  Program program({secrets, browser, clipboard, keys, focus, permissions, screen, hotKeys,
                   loginItem, windowPlacement, &accessibilityBus},
                  {appearance, updateAlerts, [&webEngine] { return webEngine.factory(); }},
                  *commandLine, QtScheduler::shared());
  // A termination signal and the session manager's request to end take Quit's way out.
  TerminationSignals terminations;
  QObject::connect(&terminations, &TerminationSignals::received, &program.app(),
                   &VeltoApp::quitOnSignal);
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &program.app(),
                   [&program](QSessionManager&) { program.app().quitForSessionEnd(); });
  program.start(&intake);
  const int code = QApplication::exec();
  // "Quitting" was said: a signal now (a logout's second one) must not end the teardown.
  terminations.ignoreFromNowOn();
  return code;
}
