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
  Log::write(logline::kStoring.toString());
  if (!permissions_.isAccessibilityGranted()) {
    Log::write(logline::kNoAccessibility.toString());
    storedElement_.reset();
    return;
  }
  // Velto's own windows and excluded classes are never a field to return to.
  auto element = focus_.focusedElement();
  if (!element || !isDrivableWindow(*element, focus_, excludedWindowClasses_)) {
    Log::write(logline::kNothingFocused.toString());
    storedElement_.reset();
    return;
  }
  storedElement_ = element;
  Log::write(logline::kStored.toString());

  if (element->selectedRange) {
    Log::write(logline::kStoredCursor.toString()
                   .arg(element->selectedRange->location)
                   .arg(element->selectedRange->length));
  } else {
    Log::write(logline::kCursorNotStored.toString());
  }
  if (element->role) {
    Log::write(logline::kElementRole.toString() + *element->role);
  }
  if (const auto pid = focus_.processOf(element->window)) {
    Log::write(logline::kElementPid.toString().arg(*pid));
  }
}

std::optional<FocusedElement> StoredFocusManager::getStoredElement() {
  Log::write(u"🔵 StoredFocusManager: Retrieving stored element"_s);
  if (!storedElement_) {
    Log::write(logline::kNoStoredElement.toString());
    return std::nullopt;
  }
  if (focus_.processOf(storedElement_->window)) {
    return storedElement_;
  }
  Log::write(logline::kStoredElementGone.toString());
  storedElement_.reset();
  return std::nullopt;
}

Result<> StoredFocusManager::refocusStoredElement() {
  Log::write(logline::kRefocusing.toString());
  if (!storedElement_) {
    return fail(FocusManagerError{});
  }
  const auto pid = focus_.processOf(storedElement_->window);
  if (!pid) {
    Log::write(logline::kStoredElementGoneForRefocus.toString());
    storedElement_.reset();
    return fail(FocusManagerError{});
  }
  if (!focus_.isRunning(*pid)) {
    Log::write(logline::kNoRunningApplication.toString());
    return fail(FocusManagerError{});
  }
  focus_.activate(storedElement_->window);
  Log::write(logline::kRefocused.toString());
  return {};
}

}  // namespace velto
