/*
 * Opens the attributed-string inspector whenever its notification is posted. The constructor
 * registers showWindow as the handler, and postAfter schedules that post after a delay. showWindow
 * stores the focused element, awaits the capture of the field with its caret, keeps the text and
 * caret, and has the host show a newly built window. The capturing_ flag makes a show that arrives
 * while a capture runs return at once. createWindow cancels the previous view's stream before the
 * new view replaces it.
 */
#include "inspectors/attributed_string/AttributedStringDebugController.h"

#include "capture/AccessibilityManager.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "core/Scheduler.h"
#include "inspectors/attributed_string/AttributedStringDebugViewModel.h"
#include "inspectors/attributed_string/LogLines.h"

namespace velto {

using namespace Qt::StringLiterals;

AttributedStringDebugController::AttributedStringDebugController(
    NotificationCenter& notifications, AttributedStringInspectorDesktop desktop,
    BackendAPIClient& backend, ScreenshotManager& screenshots, Scheduler& scheduler,
    QObject* parent)
    : QObject(parent),
      notifications_(notifications),
      desktop_(std::move(desktop)),
      backend_(backend),
      screenshots_(screenshots),
      scheduler_(scheduler),
      storedFocus_(desktop_.focus, desktop_.permissions, desktop_.excludedWindowClasses),
      target_({desktop_.clipboard, desktop_.keys, desktop_.focus, storedFocus_, desktop_.capture}) {
  notifications.observe(notification::kShowAttributedStringDebugWindow, this,
                        [this](const Notification&) { showWindow(); });
}

AttributedStringDebugController::~AttributedStringDebugController() = default;

void AttributedStringDebugController::postAfter(std::chrono::seconds delay) {
  Log::write(attributed_string_log::captureIn(delay));
  // The window opens through the notification, so a delayed show takes the same path as any other
  // post.
  scheduler_.postDelayed(
      this, delay, [this] { notifications_.post(notification::kShowAttributedStringDebugWindow); });
}

QCoro::Task<> AttributedStringDebugController::showWindow() {
  Log::write(attributed_string_log::showWindowCalled());
  if (capturing_) {
    // The desktop is busy with the capture before, whose window would replace this one's.
    Log::write(attributed_string_log::captureRunning());
    co_return;
  }
  // Lets the coroutine notice that the controller was destroyed during the capture.
  const QPointer<AttributedStringDebugController> self(this);
  capturing_ = true;
  storedFocus_.storeFocusedElement();
  Log::write(attributed_string_log::readingField());
  AccessibilityManager& capture = desktop_.capture;
  const AccessibilityManager::Capture captured =
      co_await capture.getNSAttributedStringAllWithCursor();
  // After destruction, the coroutine returns without touching any member.
  if (!self) co_return;
  capturing_ = false;
  currentAttributedString_ = captured.text;
  // A caret is kept only together with captured text.
  cursorPosition_ = captured.text ? captured.caretOffset : std::nullopt;
  if (currentAttributedString_) {
    Log::write(attributed_string_log::captured(currentAttributedString_->length()));
    if (cursorPosition_) Log::write(attributed_string_log::caretAt(*cursorPosition_));
  } else {
    Log::write(attributed_string_log::notCaptured());
  }
  // The window is shown after a failed capture too, then with no text.
  host_.show(createWindow(currentAttributedString_, cursorPosition_));
  emit windowShown();
}

QWidget* AttributedStringDebugController::createWindow(const std::optional<AttributedText>& text,
                                                       std::optional<qsizetype> caret) {
  // The window going away is released later; its turn must not reach its model meanwhile.
  if (view_) view_->viewModel().cancelStream();
  // The view gets the backend, screenshots, clipboard, target window and focus probe.
  auto* view = new AttributedStringDebugView(
      text, caret, {backend_, screenshots_, desktop_.clipboard, target_, desktop_.focus});
  view_ = view;
  return makeDeveloperWindow(view, u"Rich Text Debug Inspector"_s,
                             AttributedStringDebugView::kContentSize);
}

}  // namespace velto
