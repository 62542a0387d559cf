#include "app/MainWindow.h"

#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "service/AuthenticationManager.h"
#include "service/OnboardingManager.h"
#include "ui/Label.h"
#include "ui/Palette.h"
#include "ui/StandardColours.h"
#include "ui/TextStyles.h"
#include "ui/WindowActivation.h"
#include "ui/WorkArea.h"
#include "workspace/WorkspacePageView.h"

namespace velto {

namespace {

// A workspace left while its page still holds unsaved changes (the session ended under it) is
// kept, hidden, until they are saved or shown to copy.
QCoro::Task<> releaseWorkspace(QPointer<WorkspacePageView> workspace) {
  co_await workspace->saveBeforeLeaving(LeaveReason::sessionEnded);
  if (workspace) workspace->deleteLater();
}

}  // namespace

MainRoute mainRoute(bool signedIn, bool onboardingLoading, bool onboardingCompleted,
                    bool restoringSession, bool onboardingLoadFailed) {
  if (restoringSession) return MainRoute::loading;
  // A retry that is loading stays on the failure, which it may end.
  if (signedIn && onboardingLoadFailed) return MainRoute::unreachable;
  if (signedIn && onboardingLoading) return MainRoute::loading;
  if (!signedIn) return MainRoute::signIn;
  if (onboardingCompleted) return MainRoute::workspace;
  return MainRoute::onboarding;
}

MainWindow::MainWindow(AuthenticationManager& account, OnboardingManager& onboarding, Views views,
                       QWidget* parent)
    : QWidget(parent),
      account_(account),
      onboarding_(onboarding),
      views_(std::move(views)),
      route_(MainRoute::signIn) {
  setObjectName(QStringLiteral("main-window"));
  setWindowTitle(QStringLiteral("Velto"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // On a screen smaller than a view, the window stays inside the work area and the view scrolls.
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setAlignment(Qt::AlignCenter);
  layout->addWidget(scroll_);
  connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
          &MainWindow::makeRoomForTheScrollBar);
  ui::keepInsideWorkArea(this);
  // The account publishes the sign-in before the user, whose onboarding status loads then:
  // follow once it has all.
  connect(&account_, &AuthenticationManager::isAuthenticatedChanged, this, &MainWindow::follow,
          Qt::QueuedConnection);
  connect(&account_, &AuthenticationManager::isRestoringSessionChanged, this, &MainWindow::follow,
          Qt::QueuedConnection);
  connect(&onboarding_, &OnboardingManager::isLoadingChanged, this, &MainWindow::follow);
  connect(&onboarding_, &OnboardingManager::hasCompletedOnboardingChanged, this,
          &MainWindow::follow);
  connect(&onboarding_, &OnboardingManager::loadFailedChanged, this, &MainWindow::follow);
  connect(&account_, &AuthenticationManager::sessionNotStored, this,
          &MainWindow::tellSessionNotStored);
  connect(&account_, &AuthenticationManager::isAuthenticatedChanged, this, [this](bool signedIn) {
    if (!signedIn) toldSessionNotStored_ = false;
  });
  follow();
}

void MainWindow::tellSessionNotStored(const QString& reason) {
  // Once a sign-in: a renewal that fails to be stored again says nothing new.
  if (sessionNotice_ || toldSessionNotStored_) return;
  toldSessionNotStored_ = true;
  auto* notice = new QMessageBox(
      QMessageBox::Warning, tr("Sign-in not remembered"),
      tr("Velto could not store your session in the keyring, so you are signed in for this run "
         "only. You will need to sign in again the next time Velto starts."),
      QMessageBox::Ok, this);
  notice->setObjectName(QStringLiteral("sessionNotStoredNotice"));
  ui::followAppearance(notice);
  notice->setDetailedText(reason);
  notice->setAttribute(Qt::WA_DeleteOnClose);
  sessionNotice_ = notice;
  ui::keepAboveFloatingWindows(notice);
  // The user may be typing in another window by now.
  ui::showUnasked(notice);
}

QWidget* MainWindow::makeLoadingView() {
  auto* view = new QWidget;
  auto* column = new QVBoxLayout(view);
  column->addStretch();
  auto* spinner = new QProgressBar(view);
  spinner->setRange(0, 0);  // busy; its animation stops while hidden
  spinner->setTextVisible(false);
  spinner->setFixedWidth(120);
  column->addWidget(spinner, 0, Qt::AlignHCenter);
  auto* text = new QLabel(tr("Loading..."), view);
  QPalette palette = text->palette();
  palette.setColor(QPalette::WindowText, ui::Palette::color(ui::PaletteColor::secondaryLabel));
  text->setPalette(palette);
  column->addSpacing(8);
  column->addWidget(text, 0, Qt::AlignHCenter);
  column->addStretch();
  return view;
}

QWidget* MainWindow::makeUnreachableView() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("serviceUnreachable"));
  view->setMinimumWidth(kUnreachableWidth);
  view->setAutoFillBackground(true);
  const auto paint = [view] {
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, ui::Palette::color(ui::PaletteColor::appBackgroundColor));
    view->setPalette(palette);
  };
  paint();
  ui::Palette::onChange(view, [paint](Appearance) { paint(); });
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(40, 40, 40, 40);
  column->addStretch();
  auto* title = new ui::Label(tr("Velto can't reach the server."), ui::font(ui::TextStyle::title3),
                              ui::PaletteColor::primaryLabel, view);
  // Why, as the last failed load said it; a retry under way keeps it.
  auto* reason =
      new ui::Label(onboarding_.error().value_or(QString()), ui::font(ui::TextStyle::body),
                    ui::PaletteColor::secondaryLabel, view);
  reason->setObjectName(QStringLiteral("unreachableReason"));
  reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
  connect(&onboarding_, &OnboardingManager::errorChanged, reason,
          [reason](const std::optional<QString>& error) {
            if (error) reason->setText(*error);
          });
  auto* next =
      new ui::Label(tr("Velto keeps trying, and goes on by itself as soon as the server answers."),
                    ui::font(ui::TextStyle::body), ui::PaletteColor::secondaryLabel, view);
  for (ui::Label* label : {title, reason, next}) {
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    column->addWidget(label);
  }
  column->insertSpacing(2, 8);
  column->insertSpacing(4, 16);
  column->addStretch();
  return view;
}

void MainWindow::follow() {
  const MainRoute next = mainRoute(account_.isAuthenticated(), onboarding_.isLoading(),
                                   onboarding_.hasCompletedOnboarding(),
                                   account_.isRestoringSession(), onboarding_.loadFailed());
  if (routed_ && next == route_ && content_) return;
  routed_ = true;
  route_ = next;
  if (content_) {
    // Taken out of the scroll area (which would delete it), it stays the window's until it goes.
    scroll_->takeWidget();
    content_->setParent(this);
    content_->hide();
    if (auto* workspace = qobject_cast<WorkspacePageView*>(content_.data())) {
      releaseWorkspace(workspace);
    } else {
      content_->deleteLater();
    }
  }
  fixedWidth_ = 0;  // until the new view's size is known
  const auto make = [](const std::function<QWidget*()>& view) {
    return view ? view() : new QWidget;
  };
  switch (next) {
    case MainRoute::loading:
      content_ = makeLoadingView();
      break;
    case MainRoute::unreachable:
      content_ = makeUnreachableView();
      break;
    case MainRoute::signIn:
      content_ = make(views_.signIn);
      break;
    case MainRoute::workspace:
      content_ = make(views_.workspace);
      break;
    case MainRoute::onboarding:
      content_ = make(views_.onboarding);
      break;
  }
  scroll_->setWidget(content_);
  content_->show();
  fitToRoute();
  emit routeChanged(next);
}

void MainWindow::setMenuBar(QMenuBar* bar) {
  layout()->setMenuBar(bar);
  fitToRoute();
}

void MainWindow::makeRoomForTheScrollBar() {
  // Hidden, the scroll area has not been laid out and its range says nothing.
  if (!isVisible() || fixedWidth_ == 0) return;
  // A view of one size cut short by the work area scrolls up and down only: the window widens by
  // the scroll bar, as far as the work area lets it.
  const QScrollBar* bar = scroll_->verticalScrollBar();
  const int width = fixedWidth_ + (bar->maximum() > 0 ? bar->sizeHint().width() : 0);
  if (maximumWidth() == width) return;
  setMaximumWidth(width);
  resize(width, height());
}

void MainWindow::fitToRoute() {
  // Sign-in and onboarding are drawn for one size; the workspace and the loading view resize.
  // The sizes are the content's: a menu bar comes on top.
  const QWidget* bar = layout()->menuBar();
  const QSize chrome(0, bar ? bar->sizeHint().height() : 0);
  if (route_ == MainRoute::signIn || route_ == MainRoute::onboarding) {
    // A view of one size may hint at more than it takes (its layout asks for its widest parts).
    const QSize size = content_->sizeHint()
                           .expandedTo(content_->minimumSize())
                           .boundedTo(content_->maximumSize()) +
                       chrome;
    // Known before the window takes the size, whose scroll bar may come and go meanwhile.
    fixedWidth_ = size.width();
    setFixedSize(size);
    makeRoomForTheScrollBar();
  } else {
    setMinimumSize(route_ == MainRoute::workspace ? QSize(800, 400) + chrome : QSize(0, 0));
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(size().expandedTo(minimumSize()));
  }
}

}  // namespace velto
