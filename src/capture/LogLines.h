#pragma once

#include <QStringView>

// The capture's log lines that the tests read back: the texts live here once, for both.
namespace velto::logline {

inline constexpr QStringView kAllCalled =
    u"🔵 AccessibilityManager: getNSAttributedStringAll called";
inline constexpr QStringView kWithCursorCalled =
    u"🔵 AccessibilityManager: getNSAttributedStringAllWithCursor called";
inline constexpr QStringView kNoDrivableField =
    u"⚠️ AccessibilityManager: No focused field that Velto may type into";
inline constexpr QStringView kAnotherOperation =
    u"⚠️ AccessibilityManager: Another desktop operation is running";
inline constexpr QStringView kReturning =
    u"🔵 Returning NSAttributedString (length: %1) with cursor position: %2";
inline constexpr QStringView kOnBus = u"✅ BusRead: Read the field through the accessibility bus";
inline constexpr QStringView kFocusOnControl =
    u"🔴 BusRead: The focus is on a %1, not in a text field; no key is sent";

inline constexpr QStringView kReadingByCopies =
    u"🔵 EditFreeRoad: Reading the field by its copies, with no edit";
inline constexpr QStringView kCopiesNotTheText =
    u"⚠️ EditFreeRoad: The caret is not where the copies put it; reading the field with the "
    u"marker";
inline constexpr QStringView kNothingCopied =
    u"🔵 EditFreeRoad: The copies showed no text; reading the field with the marker";

inline constexpr QStringView kInsertingMarker = u"🔍 Inserting cursor marker";
inline constexpr QStringView kUndoMarker = u"🔍 Undoing marker insertion";
inline constexpr QStringView kUndoOwnCopy = u"🔍 Undoing the paste of the field's own copy";
inline constexpr QStringView kUndoSent = u"✅ Undo command sent";
inline constexpr QStringView kUndoRefused = u"❌ Failed to create undo events";
inline constexpr QStringView kMarkerNotFound = u"⚠️ Marker not found in text";
inline constexpr QStringView kNothingOfItsOwn =
    u"🔴 MarkerRoad: The copy shows neither the marker nor any text; no more keys are sent";
inline constexpr QStringView kMarkerDidNotArrive =
    u"⚠️ MarkerRoad: The marker did not arrive; no undo sent";
inline constexpr QStringView kPasteboardRefused =
    u"🔴 MarkerRoad: Unable to set string in pasteboard";
inline constexpr QStringView kPasteRefused = u"🔴 MarkerRoad: Unable to get Keydown KeyUp events";
inline constexpr QStringView kSelectAllRefused = u"❌ Failed to create Cmd+A events";
inline constexpr QStringView kCopyRefused = u"❌ Failed to create Cmd+C events";

// The write-back.
inline constexpr QStringView kFieldHoldsDocument = u"✅ TargetWindow: The field holds the document";

// Reading a copy.
inline constexpr QStringView kFromRtf = u"✅ Got NSAttributedString from RTF data";
inline constexpr QStringView kFromHtml = u"✅ Got NSAttributedString from HTML data";
inline constexpr QStringView kFromPlain = u"✅ Got NSAttributedString from plain text";
inline constexpr QStringView kRtfUnread = u"❌ CopiedForms: The copy's RTF could not be read";
inline constexpr QStringView kRtfDisagrees =
    u"⚠️ CopiedForms: The copy's RTF and plain text disagree";
inline constexpr QStringView kHtmlDisagrees =
    u"⚠️ CopiedForms: The copy's HTML and plain text disagree";
// Followed by why the HTML was not read, and what is read instead.
inline constexpr QStringView kHtmlRefused = u"⚠️ CopiedForms: The copy's HTML ";

// The stored focus.
inline constexpr QStringView kStoring = u"🔵 StoredFocusManager: Storing current focused element";
inline constexpr QStringView kNoAccessibility =
    u"🔴 StoredFocusManager: No accessibility permissions";
inline constexpr QStringView kNothingFocused =
    u"⚠️ StoredFocusManager: No element currently focused (result: 0)";
inline constexpr QStringView kStored = u"✅ StoredFocusManager: Stored focused element successfully";
inline constexpr QStringView kStoredCursor =
    u"✅ StoredFocusManager: Stored cursor position – location: %1, length: %2";
inline constexpr QStringView kCursorNotStored =
    u"⚠️ StoredFocusManager: Could not store cursor position";
inline constexpr QStringView kElementRole = u"🔵 StoredFocusManager: Element role: ";
inline constexpr QStringView kElementPid = u"🔵 StoredFocusManager: Element PID: %1";
inline constexpr QStringView kNoStoredElement =
    u"⚠️ StoredFocusManager: No stored element available";
inline constexpr QStringView kStoredElementGone =
    u"🔴 StoredFocusManager: Stored element is no longer valid";
inline constexpr QStringView kRefocusing =
    u"🔵 StoredFocusManager: Attempting to refocus stored element";
inline constexpr QStringView kStoredElementGoneForRefocus =
    u"🔴 StoredFocusManager: Stored element is no longer valid for refocus";
inline constexpr QStringView kNoRunningApplication =
    u"🔴 StoredFocusManager: Cannot get running application";
inline constexpr QStringView kRefocused = u"🔵 StoredFocusManager: stored element focused";

// Screenshots.
inline constexpr QStringView kScaledImage =
    u"📐 ScreenshotManager: Scaled image from %1x%2 to %3x%4";
inline constexpr QStringView kScreenRecordingDenied =
    u"❌ ScreenshotManager: Screen recording permissions not granted";
inline constexpr QStringView kScreenshotFailed =
    u"❌ ScreenshotManager: Failed to capture screenshot";
inline constexpr QStringView kScreenshotNotSaved =
    u"❌ ScreenshotManager: Failed to save screenshot";
inline constexpr QStringView kScreenshotSaved = u"✅ ScreenshotManager: Screenshot saved to ";

// Permissions: a request, and a settings window that could not be opened (%1: which permission).
inline constexpr QStringView kRequestingAccessibility =
    u"🔐 PermissionsManager: Requesting accessibility permission";
inline constexpr QStringView kRequestingScreenRecording =
    u"🔐 PermissionsManager: Requesting screen recording permission";
inline constexpr QStringView kNoSettingsApplication =
    u"⚠️ PermissionsManager: No settings application for %1 is installed";
// The accessibility bus's status as the permissions see it (the status's name follows), and
// turning the bus on.
inline constexpr QStringView kBusStatusChanged =
    u"🔐 PermissionsManager: Accessibility bus status changed to: ";
inline constexpr QStringView kEnablingBus = u"🔐 PermissionsManager: Enabling the accessibility bus";
inline constexpr QStringView kBusEnabled =
    u"🔐 PermissionsManager: The accessibility bus is enabled";

}  // namespace velto::logline
