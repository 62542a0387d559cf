/*
 * Assembles the program from its ports in the order its members are declared, and each member is
 * built from those above it. The empty Launched and SettingsTold members run their logging and
 * palette steps at their place in that order. The route views are factories that capture this, so
 * they run only when a window enters that route, by which time every member exists. The
 * constructor body wires the developer menu's items and the tray's update item. start() then
 * connects links and activations and posts the post-launch work to the scheduler's next turn.
 */
#include "app/Program.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "app/AppDelegate.h"
#include "app/LogLines.h"
#include "app/UrlIntake.h"
#include "core/Instance.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "inspectors/document/DocumentDebugWindowController.h"
#include "platform/AppearanceMonitor.h"
#include "shell/MainWindowView.h"
#include "shell/OnboardingView.h"
#include "shell/PermissionsView.h"
#include "ui/ImageAssets.h"
#include "ui/Palette.h"
#include "updates/CheckForUpdatesView.h"
#include "workspace/WorkspacePageView.h"

namespace velto {

using namespace Qt::StringLiterals;

Program::Launched::Launched(AppearanceMonitor& appearance) {
  Log::write(app_log::initialized());
  // Sets the palette once from the appearance as it is now, then keeps it in step with each later
  // change through onChange.
  ui::Palette::setCurrent(appearance.appearance());
  appearance.onChange([](Appearance now) { ui::Palette::setCurrent(now); });
}

Program::SettingsTold::SettingsTold(const Settings& settings) {
  Log::write(app_log::settingsFile(settings.filePath()));
  Log::write(app_log::backendAddress(Log::redactUrl(settings.backendBaseUrl())));
  // An unreadable settings file is logged with its problem, and construction goes on either way.
  if (const auto& problem = settings.problem()) {
    Log::write(app_log::settingsUnreadable(settings.filePath(), *problem));
  }
}

Program::Program(DesktopPorts desktop, ProgramPorts ports, CommandLine commandLine,
                 Scheduler& scheduler, Options options)
    : desktop_(desktop),
      ports_(std::move(ports)),
      commandLine_(std::move(commandLine)),
      scheduler_(scheduler),
      settings_(options.settingsFile),
      state_(options.stateFile, settings_),
      updateFeed_(updateNetwork_, settings_),
      updates_({updateFeed_, ports_.updateAlerts, desktop_.browser, state_, scheduler_},
               options.version),
      launched_(ports_.appearance),
      services_(desktop_, settings_, scheduler_),
      settingsTold_(settings_),
      bridgeMethods_({services_.account(), services_.usage(), services_.history(),
                      services_.voices(), services_.library(), desktop_.browser,
                      services_.notifications(), [this] { return app_.signOut(); }}),
      workspace_{
          .appearance = ports_.appearance,
          .notifications = services_.notifications(),
          .browser = desktop_.browser,
          .events = {services_.voices(), &services_.backend(), &services_.usage()},
          .installMethods = [this](BridgeDispatcher& bridge) { bridgeMethods_.install(bridge); },
          .keptChangesFolder = QFileInfo(state_.filePath()).absolutePath(),
      },
      app_(services_,
           {.main = {
                .signIn =
                    [this] {
                      return new shell::MainWindowView(services_.account(), services_.signInPages(),
                                                       services_.settings().filePath());
                    },
                .workspace =
                    [this] { return new WorkspacePageView(ports_.webEngine, workspace_, app_); },
                .onboarding =
                    [this] {
                      return new shell::OnboardingView(services_.onboarding(),
                                                       services_.permissionsManager());
                    }},
            .permissions =
                [this] { return new shell::PermissionsView(services_.permissionsManager()); }},
           {.trayIcon = ui::ImageAssets::icon(u"VeltoMenuBar"_s),
            .background = commandLine_.background,
            .trayWait = options.trayWait,
            .hotKeyOption = options.hotKeyOption,
            .quit = std::move(options.quit),
            .exitNow = std::move(options.exitNow),
            .now = std::move(options.now)}),
      streamingInspector_(services_.notifications(), services_.account(), services_.backend()),
      developerMenu_(services_.notifications()),
      attributedStringInspector_(
          services_.notifications(),
          {desktop_.clipboard, desktop_.keys, desktop_.focus, desktop_.permissions,
           services_.capture(), services_.excludedWindowClasses()},
          services_.backend(), services_.screenshots(), scheduler_),
      redlineEditor_(desktop_.clipboard, scheduler_, commandLine_.developer.redlineTextFile) {
  // Set in the body rather than the initializer list, after services_ and app_ exist.
  services_.signInPages().setPendingFor(options.signInWait);
  // The capture waits, so that the developer's field, not the menu or the terminal, has the focus.
  developerMenu_.connectItem(DeveloperInspector::attributedString, [this] {
    attributedStringInspector_.postAfter(commandLine_.developer.captureDelay);
  });
  developerMenu_.connectItem(DeveloperInspector::document, [this] {
    // The controller is built on the first click only and kept for the rest of the run, so each
    // later click shows the same one again.
    if (!documentInspector_) {
      documentInspector_ = std::make_unique<DocumentDebugWindowController>(
          services_.library(), services_.account(), desktop_.clipboard, state_, scheduler_);
    }
    documentInspector_->show();
  });
  developerMenu_.connectItem(DeveloperInspector::redlineEditor,
                             [this] { redlineEditor_.showWindow(); });
  // The items above are connected either way. Only whether the menu is added as the tray menu's
  // trailing menu depends on the command line and settings.
  if (DeveloperMenu::isPresent(commandLine_.developer, settings_)) {
    app_.menu().setTrailingMenu(developerMenu_.createMenu(&app_.menu()));
  }
  // Parented to app_, so the update item is deleted along with it.
  app_.menu().setUpdateItem(new CheckForUpdatesView(updates_.updater(), scheduler_, &app_));
}

// The developer tools go before the windows, the windows before the services they show.
Program::~Program() = default;

void Program::start(UrlIntake* intake) {
  // With no intake, activations from other instances are not connected, but a sign-in arriving
  // through the delegate still opens the main window.
  if (intake) {
    QObject::connect(intake, &UrlIntake::activationRequested, &app_,
                     [this] { app_.open(u"main-window"_s); });
  }
  QObject::connect(&services_.delegate(), &AppDelegate::signInArrived, &app_,
                   [this] { app_.open(u"main-window"_s); });
  // The start's link as it goes to this Velto: another instance's only as a link not used.
  const QString link = UrlIntake::route(commandLine_.link, Instance::chosen()).own;
  const QString launchLink = UrlIntake::isVeltoLink(QUrl(link)) ? link : QString();
  // The intake is held as a QPointer, so if it is deleted before the posted work runs, the
  // delegate receives null instead of a dangling pointer.
  scheduler_.post(&app_, [this, intake = QPointer<UrlIntake>(intake), launchLink] {
    services_.delegate().applicationDidFinishLaunching(intake, launchLink);
    // Inspectors open in the order the command line lists them, after the delegate's launch work.
    for (const DeveloperInspector inspector : commandLine_.developer.inspectors)
      developerMenu_.open(inspector);
  });
}

}  // namespace velto
