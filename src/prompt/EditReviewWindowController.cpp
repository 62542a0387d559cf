#include "prompt/EditReviewWindowController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

#include "chat/ChatViewModel.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "core/Scheduler.h"
#include "platform/FocusProbe.h"
#include "prompt/EditReviewView.h"
#include "prompt/EditReviewViewModel.h"
#include "prompt/EditReviewWindow.h"

namespace velto {

EditReviewWindowController::EditReviewWindowController(NotificationCenter& notifications,
                                                       Scheduler& scheduler, FocusProbe& focus,
                                                       WindowPlacement& placement, QObject* parent)
    : QObject(parent),
      notifications_(notifications),
      scheduler_(scheduler),
      focus_(focus),
      placement_(placement) {}

void EditReviewWindowController::orderFront() {
  if (!window_ || !viewModel_) return;
  window_->activate();
  focus_.activate(window_->winId());
}

void EditReviewWindowController::orderOut() {
  if (window_) window_->hide();
}

EditReviewWindowController::~EditReviewWindowController() {
  setKeysActive(false);
  stopTracking();
  stopObserving();
  if (window_) window_->setContent(nullptr);  // before the view model it shows
}

void EditReviewWindowController::observe(const std::shared_ptr<ChatViewModel>& session,
                                         QWidget* promptWindow,
                                         std::function<bool()> editorHasKeys) {
  stopObserving();
  if (!session) return;
  observedChatViewModel_ = session;
  editorHasKeys_ = std::move(editorHasKeys);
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
  editorHasKeys_ = nullptr;
  previousRedlineDocument_.reset();
}

void EditReviewWindowController::handleRedlineDocumentChange(
    const std::weak_ptr<ChatViewModel>& weakSession, const QPointer<QWidget>& promptWindow) {
  const std::shared_ptr<ChatViewModel> session = weakSession.lock();
  if (!session) return;
  const std::optional<RedlineDocument>& document = session->currentRedlineDocument();
  if (!document) {
    scheduler_.post(this, [this] { hide(); });
    previousRedlineDocument_.reset();
    return;
  }
  if (document->edits.isEmpty() || previousRedlineDocument_ == document) return;
  previousRedlineDocument_ = document;
  // The prompt window is held weakly: one closed meanwhile counts as none given.
  scheduler_.post(this, [this, session, promptWindow] {
    QWidget* beside = promptWindow.data();
    if (!beside) {
      beside = QApplication::activeWindow();
      if (beside == window_.get()) beside = nullptr;
    }
    show(session, beside);
  });
}

void EditReviewWindowController::handleChatStateChange(ChatState state) {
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
    window_->installEventFilter(this);
  }
  window_->setContent(new EditReviewView(*viewModel_));
  former.reset();

  if (promptWindow) {
    positionNextTo(promptWindow);
    track(promptWindow);
  } else {
    stopTracking();
    centerOnScreen();
  }
  setKeysActive(true);
  window_->activate();
  focus_.activate(window_->winId());
}

void EditReviewWindowController::hide() {
  setKeysActive(false);
  stopTracking();
  if (window_) {
    window_->hide();
    window_->setContent(nullptr);
  }
  viewModel_.reset();
}

void EditReviewWindowController::cleanup() {
  setKeysActive(false);
  stopTracking();
  stopObserving();
  if (window_) window_->setContent(nullptr);
  viewModel_.reset();
}

QPoint EditReviewWindowController::placement(const QRect& prompt, const QSize& panel,
                                             const std::optional<QRect>& visible) {
  int x = prompt.left() - panel.width() - kGap;
  // The panel's bottom edge at the prompt window's vertical centre.
  int y = prompt.top() + prompt.height() / 2 - panel.height();
  if (!visible) return {x, y};
  const QRect& v = *visible;
  const int right = v.left() + v.width();
  const int bottom = v.top() + v.height();
  if (x < v.left()) x = prompt.left() + prompt.width() + kGap;
  if (x + panel.width() > right) x = v.left() + (v.width() - panel.width()) / 2;
  if (y + panel.height() > bottom) y = bottom - panel.height();
  // A panel taller than the room above keeps its top on the screen.
  if (y < v.top()) y = v.top();
  return {x, y};
}

void EditReviewWindowController::positionNextTo(QWidget* promptWindow) {
  std::optional<QRect> visible;
  if (QScreen* screen = promptWindow->screen()) visible = screen->availableGeometry();
  window_->move(placement(promptWindow->frameGeometry(), window_->size(), visible));
}

void EditReviewWindowController::centerOnScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect visible = screen->availableGeometry();
  window_->move(visible.left() + (visible.width() - window_->width()) / 2,
                visible.top() + (visible.height() - window_->height()) / 2);
}

void EditReviewWindowController::track(QWidget* promptWindow) {
  stopTracking();
  trackedPromptWindow_ = promptWindow;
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
  window_->move(origin.x() + relativeOffset_.x(),
                origin.y() + relativeOffset_.y() - window_->height());
}

void EditReviewWindowController::setKeysActive(bool active) {
  if (active == keysActive_) return;
  keysActive_ = active;
  if (active) {
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
  }
}

bool EditReviewWindowController::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Move && watched == trackedPromptWindow_.data()) {
    followPromptWindow();
  } else if (type == QEvent::Close && watched == window_.get()) {
    cleanup();
  } else if (keysActive_ && (type == QEvent::KeyPress || type == QEvent::ShortcutOverride)) {
    if (const auto action = actionFor(watched, *static_cast<QKeyEvent*>(event))) {
      // Claiming the override keeps a window shortcut of the same keys from acting as well.
      event->accept();
      if (type == QEvent::KeyPress) perform(*action);
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

std::optional<EditReviewWindowController::Action> EditReviewWindowController::actionFor(
    QObject* receiver, const QKeyEvent& key) const {
  if (!viewModel_ || !receiver->isWidgetType()) return std::nullopt;
  // An open popup (a picker) keeps its keys; otherwise only keys for the panel or the prompt
  // window are the review's.
  if (QApplication::activePopupWidget()) return std::nullopt;
  const QWidget* window = static_cast<QWidget*>(receiver)->window();
  if (window != window_.get() && window != trackedPromptWindow_.data()) return std::nullopt;

  const bool editorFocused =
      editorHasKeys_ ? editorHasKeys_() : viewModel_->chatViewModel().isTextEditorFocused();
  const Qt::KeyboardModifiers modifiers = key.modifiers();
  const auto review = [editorFocused](ReviewIntent intent) -> std::optional<Action> {
    if (editorFocused) return std::nullopt;
    return Action{intent};
  };
  switch (key.key()) {
    case Qt::Key_Down:
      return review(ReviewIntent::next);
    case Qt::Key_Up:
      return review(ReviewIntent::previous);
    case Qt::Key_Space:
      return review(ReviewIntent::accept);
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      return review(ReviewIntent::rejectOrUndo);
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!modifiers.testFlag(Qt::ControlModifier)) return std::nullopt;
      return Action{modifiers.testFlag(Qt::ShiftModifier) ? ReviewIntent::acceptAll
                                                          : ReviewIntent::apply};
    case Qt::Key_Escape:
      return Action{};
    default:
      return std::nullopt;
  }
}

void EditReviewWindowController::perform(Action action) {
  if (action.intent) {
    // Only the observer decides; with none, the key does nothing.
    if (!observedChatViewModel_.expired()) emit reviewRequested(*action.intent);
    return;
  }
  notifications_.post(notification::kCloseEditReviewFlow);
  hide();
}

}  // namespace velto
