/*
 * Builds each line the capture writes to the log as a function that returns a new QString from a
 * literal and its arguments, grouped under the class its text names. Each text begins with a mark
 * and that class's name and a colon. The functions that take values either fill placeholders with
 * QString::arg or append the value with +, and the two ways treat a percent sign in the value
 * differently only in that arg never scans inserted text again. No function keeps state, so they
 * may be called in any order.
 */
#pragma once

#include <QString>

// The lines the capture writes for whoever reads Velto's log: each line once, under the class
// that writes it. The tests compare against the same texts.
namespace velto::capture_log {

// The capture (AccessibilityManager).
inline QString allCalled() {
  return QStringLiteral("🔵 AccessibilityManager: getNSAttributedStringAll called");
}
inline QString withCursorCalled() {
  return QStringLiteral("🔵 AccessibilityManager: getNSAttributedStringAllWithCursor called");
}
inline QString readingTargetField() {
  return QStringLiteral("🔵 AccessibilityManager: Reading the target window's focused field");
}
inline QString noDrivableField() {
  return QStringLiteral("⚠️ AccessibilityManager: No focused field that Velto may type into");
}
inline QString anotherOperation() {
  return QStringLiteral("⚠️ AccessibilityManager: Another desktop operation is running");
}
// The window class fills %1 by one arg call; the inserted text is not scanned again, so a class
// holding a percent sign shows as it is.
inline QString excludedWindow(const QString& windowClass) {
  return QStringLiteral(
             "🔵 StoredFocusManager: %1 is among the excluded window classes; it is not read")
      .arg(windowClass);
}
inline QString caretNotPutBack() {
  return QStringLiteral(
      "⚠️ AccessibilityManager: The field's caret or selection may not be where the user left "
      "it");
}
inline QString markerMayBeLeft() {
  return QStringLiteral(
      "⚠️ AccessibilityManager: Velto's marker may be in the field; the user is told");
}
inline QString focusInDialog() {
  return QStringLiteral(
      "🔴 AccessibilityManager: The focus is in a dialog the bus does not show; no key is sent");
}
// The row of the table of applications whose road reads the field.
inline QString applicationRow(const QString& name) {
  // `name` fills the one placeholder: applicationRow("Editor") ends "Off the bus, read as:
  // Editor".
  return QStringLiteral("🔵 AccessibilityManager: Off the bus, read as: %1").arg(name);
}
// `caret` -1: not known.
inline QString returning(qsizetype length, qsizetype caret) {
  // Chained arg calls each fill the lowest placeholder left, so `length` goes to %1 and `caret` to
  // %2: returning(12, -1) reads "(length: 12) with the caret at: -1", the -1 written as it is.
  return QStringLiteral(
             "🔵 AccessibilityManager: Returning rich text (length: %1) with the caret "
             "at: %2")
      .arg(length)
      .arg(caret);
}

// Through the accessibility bus; `control` is the role of what has the focus (a table, a button).
inline QString onBus() {
  return QStringLiteral("✅ BusRead: Read the field through the accessibility bus");
}
// Example: focusOnControl("table") reads "The focus is on a table, not in a text field; no key is
// sent".
inline QString focusOnControl(const QString& control) {
  return QStringLiteral("🔴 BusRead: The focus is on a %1, not in a text field; no key is sent")
      .arg(control);
}

// With no edit.
inline QString readingByCopies() {
  return QStringLiteral("🔵 EditFreeRoad: Reading the field by its copies, with no edit");
}
inline QString copiesNotTheText() {
  return QStringLiteral(
      "⚠️ EditFreeRoad: The caret is not where the copies put it; reading the field with the "
      "marker");
}
inline QString copyNotAnswered() {
  return QStringLiteral(
      "⚠️ EditFreeRoad: The application did not answer pings after its copy in time; waiting "
      "for "
      "the copy");
}
inline QString nothingCopied() {
  return QStringLiteral(
      "🔵 EditFreeRoad: The copies showed no text; reading the field with the marker");
}

// With no edit, by moves with Shift and PRIMARY (PrimaryRoad).
inline QString readingByShiftMoves() {
  return QStringLiteral(
      "🔵 PrimaryRoad: Reading the field by moves with Shift and the selection they give, with no "
      "edit");
}
inline QString readByShiftMoves() {
  return QStringLiteral("✅ PrimaryRoad: Read the field and put its caret and selection back");
}
// `selected`: how many UTF-16 units each move left selected, in order ("1, none, 3, 4").
inline QString shiftMovesNotShown(const QString& selected) {
  return QStringLiteral(
             "🔴 PrimaryRoad: The selection did not show each move as expected (selected: %1); "
             "the field may not be as the user left it, so no marker is pasted")
      .arg(selected);
}
inline QString editorDidNotAnswer() {
  return QStringLiteral("🔴 PrimaryRoad: The editor did not answer in time; no more keys are sent");
}
inline QString shiftMovesNotPutBack() {
  return QStringLiteral(
      "🔴 PrimaryRoad: Could not confirm the caret and selection were put back; no marker is "
      "pasted");
}

// The keys into the field (FieldDriver).
inline QString windowChanged() {
  return QStringLiteral("⚠️ FieldDriver: Another window came to the front; stopping");
}
inline QString selectingAll() {
  return QStringLiteral("🔍 FieldDriver: Selecting all text with Ctrl+A");
}
inline QString copying() {
  return QStringLiteral("🔍 FieldDriver: Copying with Ctrl+C");
}
inline QString selectAllRefused() {
  return QStringLiteral("❌ FieldDriver: Could not send Ctrl+A");
}
inline QString copyRefused() {
  return QStringLiteral("❌ FieldDriver: Could not send Ctrl+C");
}
inline QString copyLate() {
  return QStringLiteral("⚠️ FieldDriver: The copy is late; waiting for it to show the marker");
}
inline QString formattingCopyLate() {
  return QStringLiteral("⚠️ FieldDriver: The copy is late; waiting for it for the formatting");
}
inline QString copyMissed() {
  return QStringLiteral("⚠️ FieldDriver: The copy did not arrive in time");
}
inline QString undoSent() {
  return QStringLiteral("✅ FieldDriver: Ctrl+Z sent");
}
inline QString undoRefused() {
  return QStringLiteral("❌ FieldDriver: Could not send Ctrl+Z");
}

// Differs from FieldDriver's copyRefused only by the class name, so the log tells which step's
// Ctrl+C could not be sent.
inline QString partCopyRefused() {
  return QStringLiteral("❌ EditFreeRoad: Could not send Ctrl+C");
}

// With the marker (MarkerRoad). The two undo lines go before FieldDriver's undo.
inline QString insertingMarker() {
  // Written before each marker's paste: by MarkerRoad::run for the first and by every
  // pasteAnotherMarker for later ones, so the log shows how many markers were tried.
  return QStringLiteral("🔍 MarkerRoad: Pasting the marker");
}
inline QString offeringMarker() {
  // Written by offerMarker each time the marker goes on the clipboard, the one before the undo of
  // the field's own paste included; clipboardRefused follows it when the write fails.
  return QStringLiteral("🔵 MarkerRoad: Putting the marker on the clipboard");
}
inline QString clipboardRefused() {
  return QStringLiteral("🔴 MarkerRoad: The clipboard refused the marker");
}
inline QString pasteRefused() {
  // Written by sendPaste, which both the marker's paste and the paste of the field's own copy in
  // replaceTheMarkersRedo go through.
  return QStringLiteral("🔴 MarkerRoad: Could not send Ctrl+V");
}
inline QString copyingSelection() {
  // Only a paste with copyFirst writes it, just before the Ctrl+C sent in front of the paste;
  // selectionCopyRefused follows when that key cannot be sent.
  return QStringLiteral("🔍 MarkerRoad: Copying the selection, if any, with Ctrl+C");
}
inline QString selectionCopyRefused() {
  return QStringLiteral("❌ MarkerRoad: Could not send Ctrl+C");
}
inline QString markerFound(qsizetype at) {
  // `at` is the marker's offset in the field's copy as copyMarked read it; this line or
  // markerNotFound is written only when that copy has text.
  return QStringLiteral("✅ MarkerRoad: Found the marker at: %1").arg(at);
}
inline QString markerNotFound() {
  return QStringLiteral("⚠️ MarkerRoad: The marker is not in the copy");
}
inline QString undoMarker() {
  // Goes with the undo of a marker the field's copy showed, or, when the copy's keys were not sent
  // at all, of one whose fetch was seen.
  return QStringLiteral("🔍 MarkerRoad: Undoing the marker's paste");
}
inline QString replacingMarkersRedo() {
  // Written once the characters to paste over are selected and before their copy is asked for; a
  // step that stops earlier writes nothing.
  return QStringLiteral(
      "🔍 MarkerRoad: Pasting the field's own copy over itself, to take the marker off its redo");
}
inline QString busyWithItsPaste() {
  // Written when the pings show the paste unhandled (false, not no answer); the step then ends
  // with the application's copy left on the clipboard and no undo.
  return QStringLiteral("⚠️ MarkerRoad: The application did not handle its paste in time");
}
inline QString undoOwnCopy() {
  // Used for two undos: of the field's own paste in front of the second marker, and of the paste
  // over the marker in replaceTheMarkersRedo.
  return QStringLiteral("🔍 MarkerRoad: Undoing the paste of the field's own copy");
}
inline QString nothingOfItsOwn() {
  // Written when the first marked copy shows neither the marker nor text; the capture then notes
  // that no text field took it.
  return QStringLiteral(
      "🔴 MarkerRoad: The copy shows neither the marker nor any text; no more keys are sent");
}
inline QString markerDidNotArrive() {
  // For a copy that came in time without the marker; markerLandingUnknown below is for a late
  // copy, after which the user is told the marker may be left.
  return QStringLiteral("⚠️ MarkerRoad: The marker did not arrive; no undo sent");
}
inline QString markerLandingUnknown() {
  return QStringLiteral(
      "⚠️ MarkerRoad: No copy showed whether the marker landed; no undo sent");
}
inline QString fieldsCopyMissed() {
  // Written once, before the copy is read a second time; there is no third try.
  return QStringLiteral("⚠️ MarkerRoad: The field's copy did not come; asking for it again");
}
inline QString selectionNotKept() {
  // Written by keepTheSelection before the selection goes back by keys, and by
  // replaceTheMarkersRedo where no copy shows the characters selected again.
  return QStringLiteral("⚠️ MarkerRoad: The undo did not select the selection again");
}
inline QString markerStoodForSelection() {
  // Ends keepTheSelection whether or not the keys had to put the selection back, and whether they
  // did.
  return QStringLiteral(
      "✅ MarkerRoad: The marker stood for the selection; the text is the marked copy");
}
inline QString copyWasCaretLine() {
  // Only where the third marker's copy, unmarked, matched the marked text and putCaretBack took
  // the caret back.
  return QStringLiteral("✅ MarkerRoad: The copy was the caret's line; nothing is selected");
}
inline QString stalePaste() {
  // Written when the marker was not fetched and the copy grew after the caret; undoStalePaste is
  // the line of the undo that follows.
  return QStringLiteral(
      "⚠️ MarkerRoad: The field pasted an earlier copy of its own in place of the marker");
}
inline QString undoStalePaste() {
  return QStringLiteral("🔍 MarkerRoad: Undoing the paste of the field's earlier copy");
}
inline QString caretNotBack() {
  // Every place that writes it also calls the field's noteCaretNotPutBack.
  return QStringLiteral("⚠️ MarkerRoad: Could not put the caret back");
}
inline QString selectionPastedBack() {
  // Only after selectByKeys selected the pasted characters again; otherwise the text is still the
  // browser's copy and no line is written.
  return QStringLiteral("✅ MarkerRoad: The field pasted its selection back; selected it again");
}
inline QString selectionDropped() {
  // Only after selectCopyAgain confirmed the selection; otherwise the caret is recorded at its end
  // and nothing is written.
  return QStringLiteral("✅ MarkerRoad: The undo dropped the selection; selected it again");
}

// The write-back.
inline QString partSelected() {
  return QStringLiteral("✅ TargetWindow: Selected the changed part");
}
inline QString partNotTheFields() {
  return QStringLiteral(
      "⚠️ TargetWindow: The field no longer holds the part read; pasting over it all");
}
inline QString fieldHoldsDocument() {
  return QStringLiteral("✅ TargetWindow: The field holds the document");
}

// Reading a copy (CopiedForms): which form was read.
inline QString fromRtf() {
  return QStringLiteral("✅ CopiedForms: Read the copy's RTF");
}
inline QString fromHtml() {
  return QStringLiteral("✅ CopiedForms: Read the copy's HTML");
}
inline QString fromPlain() {
  return QStringLiteral("✅ CopiedForms: Read the copy's plain text");
}
inline QString rtfUnread() {
  // For RTF that could not be read at all; rtfDisagrees is for RTF read with other characters than
  // the plain text, and htmlDisagrees the same for HTML.
  return QStringLiteral("❌ CopiedForms: The copy's RTF could not be read");
}
inline QString rtfDisagrees() {
  return QStringLiteral("⚠️ CopiedForms: The copy's RTF and plain text disagree");
}
inline QString htmlDisagrees() {
  return QStringLiteral("⚠️ CopiedForms: The copy's HTML and plain text disagree");
}
// `why` the HTML was not read ("is nested too deeply"), and what is read instead.
inline QString htmlRefused(const QString& why, bool plainOnOffer) {
  // Both values go in by one arg call, in one pass: htmlRefused("is nested too deeply", false)
  // reads "The copy's HTML is nested too deeply; no plain text is on offer".
  return QStringLiteral("⚠️ CopiedForms: The copy's HTML %1; %2")
      .arg(why, plainOnOffer ? QStringLiteral("reading the plain text")
                             : QStringLiteral("no plain text is on offer"));
}

// The stored focus.
inline QString storing() {
  return QStringLiteral("🔵 StoredFocusManager: Storing current focused element");
}
inline QString noAccessibility() {
  return QStringLiteral("🔴 StoredFocusManager: No accessibility permissions");
}
inline QString nothingFocused() {
  return QStringLiteral("⚠️ StoredFocusManager: No element currently focused (result: 0)");
}
inline QString stored() {
  return QStringLiteral("✅ StoredFocusManager: Stored focused element successfully");
}
inline QString storedCursor(qsizetype location, qsizetype length) {
  // `location` fills %1 and `length` %2 by chained arg calls, in that order: storedCursor(4, 0)
  // ends "location: 4, length: 0".
  return QStringLiteral("✅ StoredFocusManager: Stored cursor position – location: %1, length: %2")
      .arg(location)
      .arg(length);
}
inline QString cursorNotStored() {
  return QStringLiteral("⚠️ StoredFocusManager: Could not store cursor position");
}
inline QString elementRole(const QString& role) {
  // The role is appended rather than passed to arg; an empty role leaves the line ending in a
  // colon and a space.
  return QStringLiteral("🔵 StoredFocusManager: Element role: ") + role;
}
inline QString elementPid(qint64 pid) {
  return QStringLiteral("🔵 StoredFocusManager: Element PID: %1").arg(pid);
}
inline QString noStoredElement() {
  return QStringLiteral("⚠️ StoredFocusManager: No stored element available");
}
inline QString storedElementGone() {
  return QStringLiteral("🔴 StoredFocusManager: Stored element is no longer valid");
}
inline QString refocusing() {
  return QStringLiteral("🔵 StoredFocusManager: Attempting to refocus stored element");
}
inline QString storedElementGoneForRefocus() {
  return QStringLiteral("🔴 StoredFocusManager: Stored element is no longer valid for refocus");
}
inline QString noRunningApplication() {
  return QStringLiteral("🔴 StoredFocusManager: Cannot get running application");
}
inline QString refocused() {
  return QStringLiteral("🔵 StoredFocusManager: stored element focused");
}

// Screenshots.
inline QString scaledImage(int width, int height, int toWidth, int toHeight) {
  // Four chained arg calls fill %1 to %4 in the parameters' order: scaledImage(1920, 1080, 960,
  // 540) reads "from 1920x1080 to 960x540".
  return QStringLiteral("📐 ScreenshotManager: Scaled image from %1x%2 to %3x%4")
      .arg(width)
      .arg(height)
      .arg(toWidth)
      .arg(toHeight);
}
inline QString screenRecordingDenied() {
  return QStringLiteral("❌ ScreenshotManager: Screen recording permissions not granted");
}
inline QString screenshotFailed() {
  return QStringLiteral("❌ ScreenshotManager: Failed to capture screenshot");
}
inline QString screenshotNotSaved() {
  return QStringLiteral("❌ ScreenshotManager: Failed to save screenshot");
}
inline QString screenshotSaved(const QString& path) {
  // The path is appended as it is, with no placeholder filled.
  return QStringLiteral("✅ ScreenshotManager: Screenshot saved to ") + path;
}

// Permissions; `permission` and `status` as their enums name them ("screenRecording",
// "granted").
inline QString startingMonitoring() {
  return QStringLiteral("🔐 PermissionsManager: Starting permission monitoring");
}
inline QString stoppingMonitoring() {
  return QStringLiteral("🔐 PermissionsManager: Stopping permission monitoring");
}
inline QString accessibilityStatusChanged(const QString& status) {
  // The status is appended after the colon, as in screenRecordingStatusChanged and
  // busStatusChanged.
  return QStringLiteral("🔐 PermissionsManager: Accessibility permission status changed to: ") +
         status;
}
inline QString screenRecordingStatusChanged(const QString& status) {
  return QStringLiteral("🔐 PermissionsManager: Screen recording permission status changed to: ") +
         status;
}
inline QString requestingAccessibility() {
  return QStringLiteral("🔐 PermissionsManager: Requesting accessibility permission");
}
inline QString requestingScreenRecording() {
  return QStringLiteral("🔐 PermissionsManager: Requesting screen recording permission");
}
inline QString screenRecordingRequestResult(bool granted) {
  // The bool is written as the word "true" or "false", not as a number.
  return QStringLiteral("🔐 PermissionsManager: Screen recording permission request result: ") +
         (granted ? QStringLiteral("true") : QStringLiteral("false"));
}
inline QString openingSettings(const QString& permission) {
  return QStringLiteral("🔐 PermissionsManager: Opening the settings for ") + permission;
}
inline QString noSettingsApplication(const QString& permission) {
  // Unlike openingSettings, which appends `permission` at the end, this fills it in the middle of
  // the sentence with arg.
  return QStringLiteral("⚠️ PermissionsManager: No settings application for %1 is installed")
      .arg(permission);
}
// The accessibility bus's status as the permissions see it, and turning the bus on.
inline QString busStatusChanged(const QString& status) {
  return QStringLiteral("🔐 PermissionsManager: Accessibility bus status changed to: ") + status;
}
inline QString enablingBus() {
  return QStringLiteral("🔐 PermissionsManager: Enabling the accessibility bus");
}
inline QString busEnabled() {
  return QStringLiteral("🔐 PermissionsManager: The accessibility bus is enabled");
}
inline QString busEnableRefused() {
  return QStringLiteral("⚠️ PermissionsManager: The accessibility bus refused to be enabled");
}

}  // namespace velto::capture_log
