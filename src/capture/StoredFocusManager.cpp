/*
 * Records the element that has keyboard focus, then later hands it back or brings its window to
 * the front. Each call to storeFocusedElement replaces or clears the stored element and clears the
 * excluded one, so both describe only the latest store. getStoredElement and refocusStoredElement
 * forget the stored element once its window has no process. Refocusing fails with
 * FocusManagerError when nothing is stored, the window is gone, or its process is not running.
 */
#include "capture/StoredFocusManager.h"

#include "capture/DrivableWindow.h"
#include "capture/LogLines.h"
#include "core/Log.h"
#include "platform/PermissionProbe.h"

namespace velto {

using namespace Qt::StringLiterals;

StoredFocusManager::StoredFocusManager(FocusProbe& focus, PermissionProbe& permissions,
                                       QStringList excludedWindowClasses)
    : focus_(focus),
      permissions_(permissions),
      excludedWindowClasses_(std::move(excludedWindowClasses)) {}

void StoredFocusManager::storeFocusedElement() {
  Log::write(capture_log::storing());
  // Reset before the permission check, so a store without accessibility also leaves no excluded
  // element behind.
  excludedElement_.reset();
  if (!permissions_.isAccessibilityGranted()) {
    Log::write(capture_log::noAccessibility());
    storedElement_.reset();
    return;
  }
  // Velto's own windows and excluded classes are never a field to return to.
  auto element = focus_.focusedElement();
  if (!element || !isDrivableWindow(*element, focus_, excludedWindowClasses_)) {
    Log::write(capture_log::nothingFocused());
    storedElement_.reset();
    // A foreign window that could not be stored is kept as the excluded element; Velto's own
    // window never is.
    if (element && !focus_.isOwnWindow(element->window)) {
      Log::write(capture_log::excludedWindow(element->windowClass));
      excludedElement_ = element;
    }
    return;
  }
  storedElement_ = element;
  Log::write(capture_log::stored());

  if (element->selectedRange) {
    Log::write(capture_log::storedCursor(element->selectedRange->location,
                                         element->selectedRange->length));
  } else {
    Log::write(capture_log::cursorNotStored());
  }
  if (element->role) {
    Log::write(capture_log::elementRole(*element->role));
  }
  if (const auto pid = focus_.processOf(element->window)) {
    Log::write(capture_log::elementPid(*pid));
  }
}

std::optional<FocusedElement> StoredFocusManager::getStoredElement() {
  Log::write(u"🔵 StoredFocusManager: Retrieving stored element"_s);
  if (!storedElement_) {
    Log::write(capture_log::noStoredElement());
    return std::nullopt;
  }
  // A window whose process can no longer be found counts as gone, so later calls return nothing
  // without asking again.
  if (focus_.processOf(storedElement_->window)) {
    return storedElement_;
  }
  Log::write(capture_log::storedElementGone());
  storedElement_.reset();
  return std::nullopt;
}

Result<> StoredFocusManager::refocusStoredElement() {
  Log::write(capture_log::refocusing());
  if (!storedElement_) {
    return fail(FocusManagerError{});
  }
  const auto pid = focus_.processOf(storedElement_->window);
  if (!pid) {
    Log::write(capture_log::storedElementGoneForRefocus());
    storedElement_.reset();
    return fail(FocusManagerError{});
  }
  // Unlike the gone case, the element stays stored here; only a window with no process is
  // forgotten.
  if (!focus_.isRunning(*pid)) {
    Log::write(capture_log::noRunningApplication());
    return fail(FocusManagerError{});
  }
  focus_.activate(storedElement_->window);
  Log::write(capture_log::refocused());
  return {};
}

}  // namespace velto
