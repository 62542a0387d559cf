#include "capture/AccessibilityManager.h"

#include "capture/Applications.h"
#include "capture/BusRead.h"
#include "capture/DesktopOperation.h"
#include "capture/DrivableWindow.h"
#include "capture/EditFreeRoad.h"
#include "capture/FieldDriver.h"
#include "capture/LogLines.h"
#include "capture/MarkerRoad.h"
#include "capture/PrimaryRoad.h"
#include "core/Log.h"
#include "platform/AccessibilityBus.h"

namespace velto {

using namespace Qt::StringLiterals;

AccessibilityManager::AccessibilityManager(Clipboard& clipboard, KeySender& keys, FocusProbe& focus,
                                           QStringList excludedWindowClasses, AccessibilityBus* bus,
                                           QStringList editFreeWindowClasses)
    : excludedWindowClasses_(std::move(excludedWindowClasses)),
      editFreeWindowClasses_(std::move(editFreeWindowClasses)),
      focus_(focus),
      bus_(bus),
      field_(std::make_unique<FieldDriver>(clipboard, keys, focus)),
      busRead_(bus ? std::make_unique<BusRead>(*bus, *field_) : nullptr) {}

AccessibilityManager::~AccessibilityManager() = default;

bool AccessibilityManager::focusIsDrivable() {
  const auto element = focus_.focusedElement();
  if (element && isDrivableWindow(*element, focus_, excludedWindowClasses_)) return true;
  Log::write(capture_log::noDrivableField());
  return false;
}

QCoro::Task<std::optional<AttributedText>> AccessibilityManager::getNSAttributedStringAll() {
  Log::write(capture_log::allCalled());
  const auto operation = DesktopOperation::begin();
  if (!operation) {
    Log::write(capture_log::anotherOperation());
    co_return std::nullopt;
  }
  if (!focusIsDrivable()) {
    co_return std::nullopt;
  }
  const FieldDriver::Copy copy = co_await field_->copyAll();
  co_return copy.text;
}

QStringList AccessibilityManager::editFreeRoadClasses() {
  return applications::measuredClasses();
}

QStringList AccessibilityManager::notReadByDefault() {
  return applications::notReadClasses();
}

// The focused window's row in the table of applications: by its class, else by the toolkit its
// bus names, else the row for any other application.
QCoro::Task<const Application*> AccessibilityManager::application() {
  const auto element = focus_.focusedElement();
  if (!element) co_return &applications::anyOther();
  const Application* row = &applications::of(*element, editFreeWindowClasses_, std::nullopt);
  if (row == &applications::anyOther() && bus_ && element->pid > 0) {
    const std::optional<QString> toolkit = co_await bus_->toolkitOf(element->pid);
    row = &applications::of(*element, editFreeWindowClasses_, toolkit);
  }
  co_return row;
}

QCoro::Task<AccessibilityManager::Capture> AccessibilityManager::captureField() {
  const auto element = focus_.focusedElement();
  const quint64 window = element ? element->window : 0;
  Capture capture = co_await readField();
  capture.caretNotPutBack = field_->takeCaretNotPutBack();
  if (capture.caretNotPutBack) Log::write(capture_log::caretNotPutBack());
  // Where an earlier capture of the window left a marker that may have landed since, the text is
  // looked at for it.
  const bool earlier = window != 0 && markerMayBeIn_.remove(window);
  const bool inText = earlier && capture.text && capture.text->text().contains(kMarker);
  capture.markerMayBeLeft = field_->takeMarkerMayBeLeft() || inText;
  if (capture.markerMayBeLeft) {
    Log::write(capture_log::markerMayBeLeft());
    if (window != 0 && !inText) markerMayBeIn_.insert(window);
  }
  co_return capture;
}

// The bus where it shows the field; else nothing where the focus is in a dialog; else the road of
// the application's row: its copies or its moves with Shift where they read it with no edit, else
// the marker.
QCoro::Task<AccessibilityManager::Capture> AccessibilityManager::readField() {
  if (busRead_) {
    const std::optional<Capture> read = co_await busRead_->read();
    if (read) co_return *read;
  }
  const auto element = focus_.focusedElement();
  if (element && element->dialog) {
    // A dialog's field is one of its own (a file chooser's location, a search), never the user's
    // document, and a key there may choose a file or answer a question.
    Log::write(capture_log::focusInDialog());
    field_->noteFailure(CaptureError::Kind::noTextField);
    co_return Capture();
  }
  const Application* row = co_await application();
  Log::write(capture_log::applicationRow(QString::fromUtf8(row->name)));
  if (row->road == Road::shiftMoves) {
    PrimaryRoad road(*field_);
    co_return co_await road.run();
  }
  if (row->road == Road::copies) {
    EditFreeRoad road(*field_, row->answersPingsAfterItsCopy);
    const std::optional<Capture> read = co_await road.run();
    if (read) co_return *read;
  }
  MarkerRoad road(*field_, row->redoStep);
  co_return co_await road.run();
}

QCoro::Task<AccessibilityManager::Capture>
AccessibilityManager::getNSAttributedStringAllWithCursor() {
  Log::write(capture_log::withCursorCalled());
  Capture capture;
  const auto operation = DesktopOperation::begin();
  if (!operation) {
    Log::write(capture_log::anotherOperation());
  } else if (focusIsDrivable()) {
    capture = co_await captureField();
  }
  logResult(capture);
  co_return capture;
}

QCoro::Task<Result<AccessibilityManager::Capture>> AccessibilityManager::captureWindow(
    quint64 window) {
  Log::write(capture_log::readingTargetField());
  field_->begin(window);
  const Capture capture = co_await captureField();
  field_->end();
  logResult(capture);
  if (field_->targetLost()) {
    co_return fail(CaptureError{CaptureError::Kind::windowChanged, capture.caretNotPutBack,
                                capture.markerMayBeLeft});
  }
  const auto failure = field_->failure();
  if (!capture.text && failure) {
    co_return fail(CaptureError{*failure, capture.caretNotPutBack, capture.markerMayBeLeft});
  }
  co_return capture;
}

void AccessibilityManager::logResult(const Capture& capture) {
  Log::write(capture_log::returning(capture.text ? capture.text->length() : 0,
                                    capture.caretOffset.value_or(-1)));
}

}  // namespace velto
