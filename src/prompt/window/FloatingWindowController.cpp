#include "prompt/window/FloatingWindowController.h"

#include <QCoroFuture>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "capture/CaptureError.h"
#include "capture/ScreenshotManager.h"
#include "capture/StoredFocusManager.h"
#include "capture/TargetWindow.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "core/Scheduler.h"
#include "data/LibraryManager.h"
#include "pickers/LibraryContextExtractor.h"
#include "platform/FocusProbe.h"
#include "prompt/review/EditReviewWindowController.h"
#include "prompt/window/InputView.h"
#include "prompt/window/LogLines.h"
#include "prompt/window/PromptFlow.h"
#include "ui/FloatingWindow.h"
#include "ui/WorkArea.h"

namespace velto {

using namespace Qt::StringLiterals;

FloatingWindowController::FloatingWindowController(PromptWindowServices services, QObject* parent)
    : QObject(parent), services_(services) {
  NotificationCenter& notifications = services_.notifications;
  notifications.observe(notification::kShowFloatingWindow, this,
                        [this](const Notification&) { showWindow(); });
}

FloatingWindowController::~FloatingWindowController() {
  flow_.reset();
  delete window_.data();
  if (chatViewModel_) chatViewModel_->stopRequest();
}

void FloatingWindowController::showWindow() {
  Log::write(prompt_window_log::showWindowCalled());
  if (showing_) {
    Log::write(prompt_window_log::hotKeyIgnored());
    return;
  }
  show();
}

QCoro::Task<> FloatingWindowController::show() {
  // Pressed over our own prompt window: it comes forward with its session (a new one would drop
  // the review), and the field it was opened over stays the one remembered.
  FocusProbe& focus = services_.focus;
  if (window_) {
    const auto focused = focus.focusedElement();
    if (focused && focus.isOwnWindow(focused->window)) {
      Log::write(prompt_window_log::raisingOverVelto());
      activateWindow();
      co_return;
    }
  }

  // The field first, before the user can move on; then the picture, before the window is on
  // the screen. Every show starts without the screenshot of an earlier one.
  showing_ = true;
  QPointer<FloatingWindowController> self(this);
  services_.storedFocus.storeFocusedElement();
  const std::optional<FocusedElement> element = services_.storedFocus.getStoredElement();
  // A window Velto does not read (a terminal) is named, and the window says why nothing was read.
  const std::optional<FocusedElement> excluded = services_.storedFocus.excludedElement();
  const std::optional<FocusedElement> typedIn = element ? element : excluded;
  const std::optional<QRect> typedInGeometry =
      typedIn ? focus.geometryOf(typedIn->window) : std::nullopt;
  const QScreen* screen = ui::screenOf(typedInGeometry);
  const QRect screenGeometry = screen ? screen->geometry() : QRect();
  const std::optional<ScreenshotManager::Screenshot> screenshot =
      co_await services_.screenshots.takeScreenshot(screenGeometry);
  if (!self) co_return;
  screenshotURL_.reset();
  if (screenshot) screenshotURL_ = QUrl::fromLocalFile(screenshot->path);
  setupWindow(typedIn ? typedIn->windowClass : QString());
  positionWindow(typedInGeometry);
  if (screenshot) {
    chatViewModel_->awaitScreenshotFile(QFuture<void>(screenshot->saved));
    followSave(screenshot->saved);
  }

  if (!element) {
    showing_ = false;
    if (excluded) {
      Log::write(prompt_window_log::windowNotRead(excluded->windowClass));
      const Result<AccessibilityManager::Capture> notRead =
          fail(CaptureError{CaptureError::Kind::notRead});
      chatViewModel_->landCapture(notRead, ChatViewModel::Landing::show);
    } else {
      Log::write(prompt_window_log::noFocusedElement());
    }
    Log::write(prompt_window_log::documentRead(0, -1));
    window_->show();
    emit windowShown();
    activateWindow();
    emit captureFinished();
    co_return;
  }

  // The window is up at once, without the focus, which the field keeps for its capture; the
  // flow reads the field and lands what it read.
  Log::write(prompt_window_log::readingField());
  PromptFlow& flow = *flow_;
  const Result<AccessibilityManager::Capture> captured = co_await flow.capture(services_.target);
  if (!self) co_return;
  showing_ = false;
  // The window may have been closed meanwhile; the session then keeps what was read.
  recordCapture(captured);
  emit captureFinished();
}

QCoro::Task<> FloatingWindowController::followSave(QFuture<bool> saved) {
  QPointer<FloatingWindowController> self(this);
  const QPointer<InputView> view = inputView_;
  const bool written = co_await saved;
  if (!self || written || !view || view != inputView_) co_return;
  screenshotURL_.reset();
  view->screenshotNotSaved();
}

// What the show read, for the log.
void FloatingWindowController::recordCapture(
    const Result<AccessibilityManager::Capture>& captured) {
  const std::optional<AttributedText> document = ChatViewModel::capturedDocument(captured);
  if (!captured) {
    Log::write(prompt_window_log::fieldNotRead(captured.error().description()));
  } else if (captured->text && !captured->text->text().isEmpty()) {
    Log::write(prompt_window_log::contentFound());
  } else if (document) {
    Log::write(prompt_window_log::emptyField());
  } else {
    Log::write(prompt_window_log::fieldGaveNoText());
  }
  // Read in place: a copy of the optional makes g++ 12's optimiser see it uninitialised.
  const qsizetype caret =
      captured && captured->caretOffset ? *captured->caretOffset : qsizetype(-1);
  Log::write(prompt_window_log::documentRead(document ? document->text().size() : 0, caret));
}

void FloatingWindowController::setupWindow(const QString& sourceApp) {
  if (window_) {
    window_->hide();
    window_->deleteLater();
    window_ = nullptr;
    inputView_ = nullptr;
  }
  flow_.reset();
  // Nobody can see the answer of the session replaced any more.
  if (chatViewModel_) chatViewModel_->stopRequest();
  const QPointer<FloatingWindowController> self(this);
  const auto activateVelto = [self] {
    if (self) self->activateWindow();
  };
  auto session =
      ChatViewModel::create(services_.backend, services_.library,
                            ChatDesktop{services_.target, activateVelto, services_.scheduler});
  session->setDocumentSource(sourceApp, QDateTime::currentDateTime());
  chatViewModel_ = session;

  const auto submit = [self](const Prompt& prompt) {
    if (self) self->handlePrompt(prompt);
  };
  auto* window = new ui::FloatingWindow(services_.placement);
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  // A small screen makes it smaller, and a drag past the screen's edge is undone.
  ui::keepInsideWorkArea(window);
  inputView_ = new InputView(InputViewContext{session, services_.scheduler, screenshotURL_,
                                              PreloadedTextContext{}, submit},
                             services_.voices, services_.library);
  window->setContentWidget(inputView_);
  window_ = window;
  flow_ = std::make_unique<PromptFlow>(PromptFlow::Parts{
      session, window, inputView_, services_.review, services_.focus, services_.scheduler});
  connect(flow_.get(), &PromptFlow::shown, this, &FloatingWindowController::windowShown);
  connect(flow_.get(), &PromptFlow::closeRequested, this, &FloatingWindowController::closeWindow);
}

QPointF FloatingWindowController::position(const QRect& available, const QSize& window) {
  const qreal right = available.x() + available.width();
  const qreal bottom = available.y() + available.height();
  qreal x = right - window.width() - kMargin;
  qreal y = bottom - 0.1 * available.height() - window.height();
  x = std::clamp(x, qreal(available.x()), std::max(qreal(available.x()), right - window.width()));
  y = std::clamp(y, qreal(available.y()), std::max(qreal(available.y()), bottom - window.height()));
  return {x, y};
}

void FloatingWindowController::positionWindow(const std::optional<QRect>& typedIn) {
  const QScreen* screen = ui::screenOf(typedIn);
  if (!window_ || !screen) return;
  const QPointF origin = position(screen->availableGeometry(), window_->size());
  window_->move(qRound(origin.x()), qRound(origin.y()));
}

void FloatingWindowController::activateWindow() {
  if (flow_) flow_->activate();
}

void FloatingWindowController::closeWindow() {
  Log::write(prompt_window_log::closeWindowCalled());
  if (!window_) {
    Log::write(prompt_window_log::noWindowToClose());
    return;
  }
  // Deleted later: the close may come from a key inside the window.
  window_->hide();
  window_->deleteLater();
  window_ = nullptr;
  inputView_ = nullptr;
  // Later too, for the same reason; it lets go of the panel and the keys now.
  if (flow_) {
    flow_->end();
    flow_.release()->deleteLater();
  }
  Log::write(prompt_window_log::windowClosed());
}

void FloatingWindowController::endSession() {
  if (window_) closeWindow();
  if (!chatViewModel_) return;
  Log::write(prompt_window_log::sessionEnded());
  chatViewModel_->stopRequest();
  chatViewModel_.reset();
}

void FloatingWindowController::handlePrompt(Prompt prompt) {
  Log::write(prompt_window_log::promptTaken(prompt.text.size(), prompt.screenshot.has_value(),
                                            prompt.voiceIds));
  Log::write(prompt_window_log::editModeKeepsWindow());
  services_.scheduler.post(this, [this, prompt = std::move(prompt)]() mutable {
    prompt.libraryContext =
        LibraryContextExtractor::primaryNode(prompt.librarySelection, services_.library.library());
    if (chatViewModel_) chatViewModel_->sendMessage(prompt);
  });
}

}  // namespace velto
