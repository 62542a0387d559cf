#include "capture/StoredFocusManager.h"

#include "capture/DrivableWindow.h"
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
  Log::write(u"🔵 StoredFocusManager: Storing current focused element"_s);
  if (!permissions_.isAccessibilityGranted()) {
    Log::write(u"🔴 StoredFocusManager: No accessibility permissions"_s);
    storedElement_.reset();
    return;
  }
  // Velto's own windows and excluded classes are never a field to return to.
  auto element = focus_.focusedElement();
  if (!element || !isDrivableWindow(*element, focus_, excludedWindowClasses_)) {
    Log::write(u"⚠️ StoredFocusManager: No element currently focused (result: 0)"_s);
    storedElement_.reset();
    storedCursorRange_.reset();
    return;
  }
  storedElement_ = element;
  Log::write(u"✅ StoredFocusManager: Stored focused element successfully"_s);

  if (element->selectedRange) {
    storedCursorRange_ = element->selectedRange;
    Log::write(u"✅ StoredFocusManager: Stored cursor position – location: %1, length: %2"_s
                   .arg(element->selectedRange->location)
                   .arg(element->selectedRange->length));
  } else {
    storedCursorRange_.reset();
    Log::write(u"⚠️ StoredFocusManager: Could not store cursor position"_s);
  }
  if (element->role) {
    Log::write(u"🔵 StoredFocusManager: Element role: "_s + *element->role);
  }
  if (const auto pid = focus_.processOf(element->window)) {
    Log::write(u"🔵 StoredFocusManager: Element PID: %1"_s.arg(*pid));
  }
}

std::optional<FocusedElement> StoredFocusManager::getStoredElement() {
  Log::write(u"🔵 StoredFocusManager: Retrieving stored element"_s);
  if (!storedElement_) {
    Log::write(u"⚠️ StoredFocusManager: No stored element available"_s);
    return std::nullopt;
  }
  if (focus_.processOf(storedElement_->window)) {
    return storedElement_;
  }
  Log::write(u"🔴 StoredFocusManager: Stored element is no longer valid"_s);
  storedElement_.reset();
  return std::nullopt;
}

Result<> StoredFocusManager::refocusStoredElement() {
  Log::write(u"🔵 StoredFocusManager: Attempting to refocus stored element"_s);
  if (!storedElement_) {
    return fail(FocusManagerError{});
  }
  const auto pid = focus_.processOf(storedElement_->window);
  if (!pid) {
    Log::write(u"🔴 StoredFocusManager: Stored element is no longer valid for refocus"_s);
    storedElement_.reset();
    storedCursorRange_.reset();
    return fail(FocusManagerError{});
  }
  if (!focus_.isRunning(*pid)) {
    Log::write(u"🔴 StoredFocusManager: Cannot get running application"_s);
    return fail(FocusManagerError{});
  }
  focus_.activate(storedElement_->window);
  Log::write(u"🔵 StoredFocusManager: stored element focused"_s);
  return {};
}

}  // namespace velto
