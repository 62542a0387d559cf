#include "app/VeltoApp.h"

#include <QApplication>
#include <QCursor>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QVBoxLayout>
#include <csignal>
#include <cstring>

#include "app/AppServices.h"
#include "app/LogLines.h"
#include "core/Log.h"
#include "shell/MainWindowView.h"
#include "ui/StandardColours.h"
#include "ui/WindowActivation.h"
#include "ui/WorkArea.h"
#include "workspace/WorkspacePageView.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

// A notice Velto raises on its own: it shows without taking the keyboard from the window the
// user is typing in (a click gives it the keys), and closing it ends nothing.
void showNotice(const QString& objectName, const QString& text, const QString& details) {
  auto* notice =
      new QMessageBox(QMessageBox::Warning, QStringLiteral("Velto"), text, QMessageBox::Ok);
  notice->setObjectName(objectName);
  notice->setInformativeText(details);
  notice->setAttribute(Qt::WA_DeleteOnClose);
  notice->setAttribute(Qt::WA_QuitOnClose, false);
  ui::followAppearance(notice);
  ui::keepAboveFloatingWindows(notice);
  ui::showUnasked(notice);
}

}  // namespace

VeltoApp::VeltoApp(AppServices& services, Views views, Options options, QObject* parent)
    : QObject(parent), services_(services), views_(std::move(views)), options_(std::move(options)) {
  AuthenticationManager& account = services_.account();
  menu_ = std::make_unique<AppMenu>(
      account, services_.delegate().toggleVeltoHotKey(),
      AppMenu::Actions{
          .openWorkspace = [this] { open(QStringLiteral("main-window")); },
          .openPermissions = [this] { open(QStringLiteral("permissions-manager")); },
          .quit = [this] { quit(); },
          // The outcome shows in the account's state; a failure changes nothing.
          .signOut = [this] { signOut(); },
      });
  ui::followAppearance(menu_.get());

  AppDelegate& delegate = services_.delegate();
  connect(&delegate, &AppDelegate::hotKeyUnavailable, this, &VeltoApp::tellShortcutUnavailable);
  connect(&delegate, &AppDelegate::signInLinkIgnored, this, &VeltoApp::tellSignInLinkIgnored);
  if (const auto& reason = delegate.hotKeyUnavailableReason()) tellShortcutUnavailable(*reason);
  if (const auto& problem = services_.settings().problem()) {
    showNotice(QStringLiteral("settings-unreadable"), tr("Velto could not read its settings."),
               tr("%1: %2.\n\nUntil the file is fixed and Velto is started again, Velto uses "
                  "its built-in settings.")
                   .arg(services_.settings().filePath(), *problem));
  }

  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    takeTray();
  } else if (options_.background) {
    // The session's tray may start after Velto: wait for it a while before falling back.
    trayWait_.setInterval(250);
    const auto deadline = std::chrono::steady_clock::now() + options_.trayWait;
    connect(&trayWait_, &QTimer::timeout, this, [this, deadline] {
      if (QSystemTrayIcon::isSystemTrayAvailable()) {
        trayWait_.stop();
        takeTray();
      } else if (std::chrono::steady_clock::now() >= deadline) {
        trayWait_.stop();
        useMenuBar();
        ui::showUnasked(&mainWindow());
      }
    });
    trayWait_.start();
  } else {
    useMenuBar();
  }
  if (!options_.background) open(QStringLiteral("main-window"));
  // The service ended the session: the sign-in comes forward and says so.
  connect(&account, &AuthenticationManager::sessionEnded, this,
          [this] { ui::showUnasked(&mainWindow()); });
}

VeltoApp::~VeltoApp() {
  delete mainWindow_;
  delete permissionsWindow_;
}

void VeltoApp::takeTray() {
  tray_ = std::make_unique<QSystemTrayIcon>(options_.trayIcon);
  tray_->setToolTip(QStringLiteral("Velto"));
  tray_->setContextMenu(menu_.get());
  // A left click opens the same menu.
  connect(tray_.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) menu_->popup(QCursor::pos());
          });
  tray_->show();
}

void VeltoApp::useMenuBar() {
  menuBarUsed_ = true;
  if (mainWindow_) {
    auto* bar = new QMenuBar(mainWindow_);
    bar->addMenu(menu_.get());
    mainWindow_->setMenuBar(bar);
  }
}

void VeltoApp::tellShortcutUnavailable(const QString& reason) {
  menu_->setShortcutUnavailable(reason);
  // A notice of its own: the user would otherwise press the shortcut and see nothing happen.
  const QString choose =
      options_.hotKeyOption.isEmpty()
          ? tr("%1.\n\nChoose another with the setting %2 in %3, then start Velto again.")
                .arg(reason, QString::fromLatin1(Settings::kToggleVeltoHotkey),
                     services_.settings().filePath())
          : tr("%1.\n\nChoose another by starting Velto again with %2=KEYS, such as "
               "Ctrl+Alt+Y.")
                .arg(reason, options_.hotKeyOption);
  showNotice(QStringLiteral("shortcut-unavailable"),
             tr("The shortcut that starts Velto is unavailable."), choose);
}

void VeltoApp::tellSignInLinkIgnored() {
  if (services_.account().isAuthenticated()) {
    showNotice(QStringLiteral("sign-in-link-ignored"), tr("Velto did not use a sign-in link."),
               tr("You are already signed in to Velto. To sign in as someone else, choose Sign "
                  "Out in Velto's menu first, then sign in again."));
    return;
  }
  // The sign-in view is where the user tries again.
  open(QStringLiteral("main-window"));
  showNotice(QStringLiteral("sign-in-link-ignored"), tr("Velto did not use a sign-in link."),
             tr("No sign-in from Velto was waiting for it: Velto takes a sign-in link only "
                "within %1 of a click on Sign in or Sign up. Click Sign in in Velto's window "
                "and finish signing in again.")
                 .arg(shell::MainWindowView::waitText(services_.signInPages().pendingFor())));
}

MainWindow& VeltoApp::mainWindow() {
  if (!mainWindow_) {
    mainWindow_ = new MainWindow(services_.account(), services_.onboarding(), views_.main);
    mainWindow_->setAttribute(Qt::WA_QuitOnClose, false);
    if (menuBarUsed_) {
      menuBarUsed_ = false;
      useMenuBar();
    }
  }
  return *mainWindow_;
}

void VeltoApp::open(const QString& id) {
  if (id == QStringLiteral("main-window")) {
    ui::bringForward(&mainWindow());
  } else if (id == QStringLiteral("permissions-manager")) {
    if (!permissionsWindow_) {
      QWidget* view = views_.permissions ? views_.permissions() : new QWidget;
      // On a screen whose panels leave less room than the view needs, the window stays inside
      // the work area and its view scrolls.
      auto* window = new QScrollArea;
      window->setFrameShape(QFrame::NoFrame);
      window->setAlignment(Qt::AlignCenter);
      window->setWidget(view);
      window->setWindowTitle(tr("Permissions"));
      window->setObjectName(QStringLiteral("permissions-manager"));
      window->setAttribute(Qt::WA_QuitOnClose, false);
      // The view's own size where it has one: its layout may hint at more than it takes, and the
      // rest would show as bands of the window's colour beside it.
      window->resize(view->sizeHint()
                         .expandedTo(view->minimumSize())
                         .boundedTo(view->maximumSize())
                         .expandedTo(QSize(500, 400)));
      ui::keepInsideWorkArea(window);
      permissionsWindow_ = window;
    }
    ui::bringForward(permissionsWindow_);
  }
}

QCoro::Task<bool> VeltoApp::leaveWorkspace(LeaveReason reason) {
  QPointer<WorkspacePageView> workspace =
      mainWindow_ ? qobject_cast<WorkspacePageView*>(mainWindow_->content()) : nullptr;
  if (!workspace) co_return true;
  const bool goOn = co_await workspace->saveBeforeLeaving(reason);
  co_return goOn;
}

QCoro::Task<Result<>> VeltoApp::signOut() {
  QPointer<VeltoApp> self(this);
  const bool goOn = co_await leaveWorkspace(LeaveReason::signOut);
  if (!self || !goOn) co_return Result<>();
  const Result<> signedOut = co_await services_.account().signOut();
  co_return signedOut;
}

QCoro::Task<> VeltoApp::quit() {
  return leave(LeaveReason::quit);
}

void VeltoApp::quitOnSignal(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  const QString name = abbreviation ? u"SIG"_s + QString::fromLatin1(abbreviation)
                                    : u"Signal "_s + QString::number(signal);
  const auto now = options_.now();
  const bool interruptAgain =
      signal == SIGINT && firstInterrupt_ && now - *firstInterrupt_ >= kInterruptAgain;
  if (signal == SIGINT && !firstInterrupt_) firstInterrupt_ = now;
  if (interruptAgain) {
    Log::write(app_log::endingAtOnce(name));
    options_.exitNow(128 + signal);
    return;
  }
  if (signalled_) {
    Log::write(app_log::alreadyQuitting(name));
    return;
  }
  signalled_ = true;
  Log::write(app_log::quittingOnSignal(name));
  endWithoutAsking();
}

void VeltoApp::quitForSessionEnd() {
  Log::write(app_log::quittingForSessionEnd());
  endWithoutAsking();
}

void VeltoApp::endWithoutAsking() {
  endRequested_ = true;
  // A question the workspace put to the user (Quit's or Sign Out's unsaved changes) waits for
  // nobody now.
  auto* workspace =
      mainWindow_ ? qobject_cast<WorkspacePageView*>(mainWindow_->content()) : nullptr;
  if (workspace) workspace->stopAsking();
  if (!quitting_) leave(LeaveReason::ending);
}

QCoro::Task<> VeltoApp::leave(LeaveReason reason) {
  if (quitting_) co_return;
  quitting_ = true;
  QPointer<VeltoApp> self(this);
  // A capture or write-back in flight ends first: its own clean-up undoes the marker and puts the
  // user's clipboard back. The guard is then kept, so that no other starts before the end.
  if (DesktopOperation::isRunning()) {
    Log::write(app_log::waitingForDesktopOperation());
  }
  std::optional<DesktopOperation> operation =
      co_await DesktopOperation::awaitTurn(kDesktopOperationWait);
  if (!self) co_return;
  if (!operation) {
    Log::write(app_log::desktopOperationNotEnded());
  }
  // A signal or the session's end that came while the capture finished: nobody is asked now.
  const LeaveReason leaving = endRequested_ ? LeaveReason::ending : reason;
  bool goOn = co_await leaveWorkspace(leaving);
  if (!self) co_return;
  // A signal or the session's end that came while the user was asked ends Velto all the same.
  if (!goOn && endRequested_) goOn = true;
  if (!goOn) {
    quitting_ = false;
    co_return;
  }
  if (operation) lastOperation_.emplace(std::move(*operation));
  Log::write(app_log::quitting());
  options_.quit();
}

QWidget* VeltoApp::window(const QString& id) const {
  if (id == QStringLiteral("main-window")) return mainWindow_;
  if (id == QStringLiteral("permissions-manager")) return permissionsWindow_;
  return nullptr;
}

}  // namespace velto
