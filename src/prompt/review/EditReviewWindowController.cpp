/*
 * Drives the single review panel from one chat session: subscriptions to the session's redline
 * document and chat state post show or hide through the scheduler. show builds a fresh view model
 * and view for the session, places the window beside the prompt window or on the primary screen,
 * and gives it the focus. The window is made once and kept; the view model is replaced on each
 * show and dropped on hide, cleanup and close. While a prompt window is tracked, an event filter
 * on it moves the panel by a fixed offset, and a filter on the panel runs cleanup when it closes.
 */
#include "prompt/review/EditReviewWindowController.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include "chat/ChatViewModel.h"
#include "core/Scheduler.h"
#include "platform/FocusProbe.h"
#include "prompt/review/EditReviewView.h"
#include "prompt/review/EditReviewViewModel.h"
#include "prompt/review/EditReviewWindow.h"
#include "ui/WorkArea.h"

namespace velto {

EditReviewWindowController::EditReviewWindowController(Scheduler& scheduler, FocusProbe& focus,
                                                       WindowPlacement& placement, QObject* parent)
    : QObject(parent), scheduler_(scheduler), focus_(focus), placement_(placement) {}

void EditReviewWindowController::orderFront() {
  // After hide or cleanup the view model is gone, so a collapsed prompt window cannot bring back
  // an emptied panel.
  if (!window_ || !viewModel_) return;
  window_->activate();
  focus_.activate(window_->winId());
}

void EditReviewWindowController::orderOut() {
  if (window_) window_->hide();
}

EditReviewWindowController::~EditReviewWindowController() {
  stopTracking();
  stopObserving();
  // Members are destroyed in reverse order, viewModel_ before window_, and the view reads the view
  // model.
  if (window_) window_->setContent(nullptr);  // before the view model it shows
}

void EditReviewWindowController::observe(const std::shared_ptr<ChatViewModel>& session,
                                         QWidget* promptWindow) {
  // Also forgets the last redline shown, so the same document from the new session shows again.
  stopObserving();
  if (!session) return;
  observedChatViewModel_ = session;
  // The connection holds the session weakly, so the subscription never keeps it alive.
  const std::weak_ptr<ChatViewModel> weak = session;
  const QPointer<QWidget> prompt(promptWindow);
  subscriptions_.append(
      connect(session.get(), &ChatViewModel::currentRedlineDocumentChanged, this,
              [this, weak, prompt] { handleRedlineDocumentChange(weak, prompt); }));
  subscriptions_.append(connect(session.get(), &ChatViewModel::currentChatStateChanged, this,
                                [this](ChatState state) { handleChatStateChange(state); }));
  // As from a subscription: the current values at once. A fresh session (idle, its document
  // without edits) schedules one hide.
  handleRedlineDocumentChange(weak, prompt);
  handleChatStateChange(session->currentChatState());
}

void EditReviewWindowController::stopObserving() {
  for (const QMetaObject::Connection& subscription : std::as_const(subscriptions_)) {
    disconnect(subscription);
  }
  subscriptions_.clear();
  observedChatViewModel_.reset();
  previousRedlineDocument_.reset();
}

void EditReviewWindowController::handleRedlineDocumentChange(
    const std::weak_ptr<ChatViewModel>& weakSession, const QPointer<QWidget>& promptWindow) {
  const std::shared_ptr<ChatViewModel> session = weakSession.lock();
  if (!session) return;
  const std::optional<RedlineDocument>& document = session->currentRedlineDocument();
  if (!document) {
    // Forgetting the last redline lets the same document show again when it returns.
    scheduler_.post(this, [this] { hide(); });
    previousRedlineDocument_.reset();
    return;
  }
  // A document without edits shows nothing, and one equal to the last shown does not bring the
  // panel up again.
  if (document->edits.isEmpty() || previousRedlineDocument_ == document) return;
  previousRedlineDocument_ = document;
  // The prompt window is held weakly: one closed meanwhile counts as none given.
  scheduler_.post(this, [this, session, promptWindow] {
    QWidget* beside = promptWindow.data();
    if (!beside) {
      beside = QApplication::activeWindow();
      // The active window may be the panel itself; placing the panel beside itself is avoided by
      // centring it instead.
      if (beside == window_.get()) beside = nullptr;
    }
    show(session, beside);
  });
}

void EditReviewWindowController::handleChatStateChange(ChatState state) {
  // Only idle hides; every other state leaves the panel as it is.
  if (state == ChatState::idle) scheduler_.post(this, [this] { hide(); });
}

void EditReviewWindowController::show(const std::shared_ptr<ChatViewModel>& session,
                                      QWidget* promptWindow) {
  if (!session) return;
  // The former view model goes once the window no longer shows it.
  std::unique_ptr<EditReviewViewModel> former = std::move(viewModel_);
  viewModel_ = std::make_unique<EditReviewViewModel>(session);
  connect(viewModel_.get(), &EditReviewViewModel::requested, this,
          &EditReviewWindowController::reviewRequested);
  if (!window_) {
    window_ = std::make_unique<EditReviewWindow>(placement_);
    ui::keepInsideWorkArea(window_.get());
    // For the Close event that runs cleanup.
    window_->installEventFilter(this);
  }
  window_->setContent(new EditReviewView(*viewModel_));
  former.reset();

  if (promptWindow) {
    positionNextTo(promptWindow);
    track(promptWindow);
  } else {
    // Without a prompt window the panel stops following any former one.
    stopTracking();
    centerOnScreen();
  }
  window_->activate();
  focus_.activate(window_->winId());
}

QString EditReviewWindowController::nothingAcceptedText() {
  return EditReviewViewModel::nothingAcceptedText();
}

void EditReviewWindowController::setNote(const QString& note) {
  if (viewModel_) viewModel_->setNote(note);
}

void EditReviewWindowController::hide() {
  stopTracking();
  if (window_) {
    window_->hide();
    window_->setContent(nullptr);
  }
  viewModel_.reset();
}

void EditReviewWindowController::cleanup() {
  stopTracking();
  stopObserving();
  if (window_) window_->setContent(nullptr);
  viewModel_.reset();
}

QPoint EditReviewWindowController::placement(const QRect& prompt, const QSize& panel,
                                             const std::optional<QRect>& visible) {
  // Prompt window at (500,300) sized 400x200 with a 280x300 panel: x = 500-280-10 = 210, y =
  // 300+100-300 = 100.
  int x = prompt.left() - panel.width() - kGap;
  // The panel's bottom edge at the prompt window's vertical centre.
  int y = prompt.top() + prompt.height() / 2 - panel.height();
  if (!visible) return {x, y};
  const QRect& v = *visible;
  const int right = v.left() + v.width();
  const int bottom = v.top() + v.height();
  // With the prompt window's left at 100, x would be -190, so the panel goes right: 100+400+10 =
  // 510.
  if (x < v.left()) x = prompt.left() + prompt.width() + kGap;
  if (x + panel.width() > right) {
    // No room on either side: at the screen's edge on the roomier side, covering the least.
    const int roomLeft = prompt.left() - v.left();
    const int roomRight = right - (prompt.left() + prompt.width());
    x = roomLeft >= roomRight ? v.left() : right - panel.width();
  }
  // The bottom clamp comes first, so a panel taller than the area ends at v.top().
  if (y + panel.height() > bottom) y = bottom - panel.height();
  // A panel taller than the room above keeps its top on the screen.
  if (y < v.top()) y = v.top();
  return {x, y};
}

QPoint EditReviewWindowController::roomBeside(const QRect& prompt, const QSize& panel,
                                              const QRect& visible) {
  const int need = panel.width() + kGap;
  const int right = visible.left() + visible.width();
  const int roomLeft = prompt.left() - visible.left();
  const int roomRight = right - (prompt.left() + prompt.width());
  // Unchanged when either side already has room, or when the area is too narrow for both anyway.
  // Area 0 to 1000, prompt window at 200 and 600 wide, panel 280: need 290, both sides 200, so it
  // moves to 290, leaving exactly 290 on the left.
  if (roomLeft >= need || roomRight >= need || visible.width() < prompt.width() + need) {
    return prompt.topLeft();
  }
  return {roomLeft >= roomRight ? visible.left() + need : right - need - prompt.width(),
          prompt.top()};
}

void EditReviewWindowController::positionNextTo(QWidget* promptWindow) {
  std::optional<QRect> visible;
  // Without a screen nothing is clamped and the prompt window stays where it is.
  if (QScreen* screen = promptWindow->screen()) visible = screen->availableGeometry();
  QRect prompt = promptWindow->frameGeometry();
  if (visible) {
    // The panel never covers the redline where the screen has room for both side by side.
    const QPoint roomy = roomBeside(prompt, window_->size(), *visible);
    if (roomy != prompt.topLeft()) {
      // Moved by the difference of the frame positions, as pos() and the frame's corner may
      // differ.
      promptWindow->move(promptWindow->pos() + roomy - prompt.topLeft());
      prompt.moveTopLeft(roomy);
    }
  }
  window_->move(placement(prompt, window_->size(), visible));
}

void EditReviewWindowController::centerOnScreen() {
  // Centred on the primary screen, whichever screen the prompt window was on.
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect visible = screen->availableGeometry();
  window_->move(visible.left() + (visible.width() - window_->width()) / 2,
                visible.top() + (visible.height() - window_->height()) / 2);
}

void EditReviewWindowController::track(QWidget* promptWindow) {
  stopTracking();
  trackedPromptWindow_ = promptWindow;
  // Measured to the panel's bottom: a panel at y 100 and 300 high beside a prompt window at y 300
  // gives an offset y of 100.
  relativeOffset_ = QPoint(window_->x() - promptWindow->x(),
                           window_->y() + window_->height() - promptWindow->y());
  promptWindow->installEventFilter(this);
}

void EditReviewWindowController::stopTracking() {
  if (trackedPromptWindow_) trackedPromptWindow_->removeEventFilter(this);
  trackedPromptWindow_.clear();
}

void EditReviewWindowController::followPromptWindow() {
  if (!trackedPromptWindow_ || !window_) return;
  const QPoint origin = trackedPromptWindow_->pos();
  // Subtracting the current height keeps the bottom edge fixed after fitToContent has changed the
  // height.
  window_->move(origin.x() + relativeOffset_.x(),
                origin.y() + relativeOffset_.y() - window_->height());
}

bool EditReviewWindowController::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Move && watched == trackedPromptWindow_.data()) {
    followPromptWindow();
  } else if (type == QEvent::Close && watched == window_.get()) {
    cleanup();
  }
  // Events are observed only, never consumed.
  return QObject::eventFilter(watched, event);
}

}  // namespace velto
