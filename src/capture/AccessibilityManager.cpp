#include "capture/AccessibilityManager.h"

#include <QCoroTimer>

#include "capture/CaptureError.h"
#include "capture/DesktopOperation.h"
#include "capture/DrivableWindow.h"
#include "capture/Keystroke.h"
#include "core/AttributedTextFormats.h"
#include "core/Log.h"
#include "core/Rtf.h"
#include "platform/FocusProbe.h"

namespace velto {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kRtf = u"text/rtf"_s;
const QString kHtml = u"text/html"_s;
const QString kPlain = u"text/plain"_s;
const QString kAllCalled = u"🔵 AccessibilityManager: getNSAttributedStringAll called"_s;
const QString kWithCursorCalled =
    u"🔵 AccessibilityManager: getNSAttributedStringAllWithCursor called"_s;
const QString kUndoMarker = u"🔍 Undoing marker insertion"_s;
const QString kUndoOwnCopy = u"🔍 Undoing the paste of the field's own copy"_s;
// How long a window sent back to the front may take to become active.
constexpr auto kActivationWait = 500ms;
// The longest waits for the application's paste of the marker and for its copy: a slow
// application gets the time the fixed pauses between the keys used to give it.
constexpr auto kFetchWait = 500ms;
constexpr auto kCopyWait = 400ms;

// Whether any text form on offer shows the marker: evidence that its paste landed.
bool offersMarker(const ClipboardContents& offered) {
  const QString marker(QChar(AccessibilityManager::kMarker));
  for (const auto& [type, bytes] : offered.representations) {
    if (type.startsWith(kPlain) && QString::fromUtf8(bytes).contains(marker)) return true;
    if (type == kHtml && formats::fromHtml(formats::decodeHtml(bytes)).text().contains(marker)) {
      return true;
    }
    if (type == kRtf || type == u"application/rtf") {
      if (auto text = rtf::read(bytes); text && text->text().contains(marker)) return true;
    }
  }
  return false;
}

// The text on the clipboard, ready for a paste; false when the desktop refused it.
bool writeForPaste(Clipboard& clipboard, const QString& text) {
  Log::write(u"🔵 AccessibilityManager: insertText called with: "_s + text);
  const bool written = clipboard.writeText(text);
  if (!written) Log::write(u"🔴 AccessibilityManager: Unable to set string in pasteboard"_s);
  return written;
}

QCoro::Task<bool> sendPaste(KeySender& keys) {
  const bool pasted = co_await strokeShortcut(keys, Shortcut::paste, 0ms, 0ms);
  if (!pasted) Log::write(u"🔴 AccessibilityManager: Unable to get Keydown KeyUp events"_s);
  co_return pasted;
}

// Whether what a copy in the field put on the clipboard holds anything a paste would insert.
bool holdsContent(const Clipboard& clipboard) {
  const auto text = clipboard.readText();
  return text ? !text->isEmpty() : !clipboard.formats().isEmpty();
}

}  // namespace

AccessibilityManager::AccessibilityManager(Clipboard& clipboard, KeySender& keys, FocusProbe& focus,
                                           QStringList excludedWindowClasses)
    : clipboard_(clipboard),
      keys_(keys),
      focus_(focus),
      excludedWindowClasses_(std::move(excludedWindowClasses)) {}

bool AccessibilityManager::focusIsDrivable() {
  const auto element = focus_.focusedElement();
  if (element && isDrivableWindow(*element, focus_, excludedWindowClasses_)) return true;
  Log::write(u"⚠️ AccessibilityManager: No focused field that Velto may type into"_s);
  return false;
}

QCoro::Task<> AccessibilityManager::insertText(QString text) {
  // A refused write sends no paste: it would put whatever the clipboard still holds into the
  // field.
  if (!writeForPaste(clipboard_, text)) co_return;
  co_await sendPaste(keys_);
}

std::optional<AttributedText> AccessibilityManager::readCopiedText() {
  // The first form on offer decides, even when it cannot be read.
  if (const auto data = clipboard_.read(kRtf)) {
    Log::write(u"✅ Got NSAttributedString from RTF data"_s);
    auto text = rtf::read(*data);
    return text ? std::optional<AttributedText>(*text) : std::nullopt;
  }
  if (const auto data = clipboard_.read(kHtml)) {
    Log::write(u"✅ Got NSAttributedString from HTML data"_s);
    return formats::fromHtml(formats::decodeHtml(*data));
  }
  if (const auto plain = clipboard_.readText()) {
    Log::write(u"✅ Got NSAttributedString from plain text"_s);
    return formats::fromPlainText(*plain);
  }
  return std::nullopt;
}

// The marker on the clipboard, then the paste. The application must fetch the marker from us
// before the clipboard changes again, or its paste fails (and a Qt application whose paste
// source changed under it crashed); the port reports the application's fetch (not a clipboard
// manager's), and a paste that never comes costs half a second.
//
// With copyFirst a copy goes out just before the paste. Keys are handled in the order they
// come: a field with nothing selected copies nothing and then fetches the marker from us, which
// shows its selection was empty. A field with a selection (or an editor that copies the caret's
// line when nothing is selected) takes the clipboard with the copy and pastes its own copy back.
QCoro::Task<AccessibilityManager::MarkerPaste> AccessibilityManager::pasteMarker(bool copyFirst) {
  if (!writeForPaste(clipboard_, QString(QChar(kMarker)))) {
    noteFailure(CaptureError::Kind::clipboardRefused);
    co_return MarkerPaste::notWritten;
  }
  const quint64 owners = clipboard_.ownerChanges();
  if (copyFirst) {
    Log::write(u"🔍 Copying the selection, if any, with Cmd+C"_s);
    const bool copied = co_await strokeShortcut(keys_, Shortcut::copy, 0ms, 0ms);
    if (!copied) {
      Log::write(u"❌ Failed to create Cmd+C events"_s);
      noteFailure(CaptureError::Kind::keysRefused);
      co_return MarkerPaste::notSent;
    }
    if (!stillOnTarget()) co_return MarkerPaste::notSent;
  }
  const bool pasted = co_await sendPaste(keys_);
  if (!pasted) {
    noteFailure(CaptureError::Kind::keysRefused);
    co_return MarkerPaste::notSent;
  }
  const bool fetched = co_await clipboard_.awaitFetch(kFetchWait);
  const bool fieldCopied = clipboard_.ownerChanges() > owners;
  if (fetched) {
    co_return copyFirst && !fieldCopied ? MarkerPaste::fetchedNothingSelected
                                        : MarkerPaste::fetched;
  }
  co_return fieldCopied ? MarkerPaste::fieldPastedItsCopy : MarkerPaste::notFetched;
}

// Keys are handled in the order they arrive, so select all and copy go out together and the
// copy's new clipboard owner shows that both have been handled.
QCoro::Task<AccessibilityManager::Copy> AccessibilityManager::copyAll() {
  const ClipboardContents saved = clipboard_.save();
  clipboard_.clear();
  const quint64 owners = clipboard_.ownerChanges();

  Copy copy;
  Log::write(u"🔍 Selecting all text with Cmd+A"_s);
  if (!stillOnTarget()) {
    clipboard_.restore(saved);
    co_return copy;
  }
  const bool selected = co_await strokeShortcut(keys_, Shortcut::selectAll, 0ms, 0ms);
  if (!selected) {
    Log::write(u"❌ Failed to create Cmd+A events"_s);
    noteFailure(CaptureError::Kind::keysRefused);
    clipboard_.restore(saved);
    co_return copy;
  }
  Log::write(u"🔍 Copying with Cmd+C"_s);
  if (!stillOnTarget()) {
    clipboard_.restore(saved);
    co_return copy;
  }
  const bool copied = co_await strokeShortcut(keys_, Shortcut::copy, 0ms, 0ms);
  if (!copied) {
    Log::write(u"❌ Failed to create Cmd+C events"_s);
    noteFailure(CaptureError::Kind::keysRefused);
    clipboard_.restore(saved);
    co_return copy;
  }
  copy.sent = true;
  const bool arrived = co_await clipboard_.awaitOwnerChange(owners, kCopyWait);
  if (arrived) {
    copy.text = readCopiedText();
    const QChar marker(kMarker);
    // The other forms are read only when the chosen one does not show the marker.
    copy.showsMarker =
        (copy.text && copy.text->text().contains(marker)) || offersMarker(clipboard_.save());
  } else {
    Log::write(u"⚠️ AccessibilityManager: The copy did not arrive in time"_s);
    noteFailure(CaptureError::Kind::timedOut);
  }
  clipboard_.restore(saved);
  co_return copy;
}

// Left undone, a paste of ours stays in the user's text. A press that could not be made sent
// nothing, so one more try cannot undo twice.
QCoro::Task<bool> AccessibilityManager::undoPaste(QString line) {
  Log::write(line);
  const bool onTarget = co_await backOnTarget();
  if (!onTarget) co_return false;
  bool undone = co_await strokeShortcut(keys_, Shortcut::undo, 0ms, 0ms);
  if (!undone) {
    co_await QCoro::sleepFor(30ms);
    undone = co_await strokeShortcut(keys_, Shortcut::undo, 0ms, 0ms);
  }
  Log::write(undone ? u"✅ Undo command sent"_s : u"❌ Failed to create undo events"_s);
  if (!undone) noteFailure(CaptureError::Kind::keysRefused);
  co_return undone;
}

QCoro::Task<std::optional<AttributedText>> AccessibilityManager::getNSAttributedStringAll() {
  Log::write(kAllCalled);
  const auto operation = DesktopOperation::begin();
  if (!operation) {
    Log::write(u"⚠️ AccessibilityManager: Another desktop operation is running"_s);
    co_return std::nullopt;
  }
  if (!focusIsDrivable()) {
    co_return std::nullopt;
  }
  const Copy copy = co_await copyAll();
  co_return copy.text;
}

QCoro::Task<AccessibilityManager::Capture> AccessibilityManager::captureAroundMarker() {
  Capture capture;
  const ClipboardContents user = clipboard_.save();
  Log::write(u"🔍 Inserting cursor marker"_s);
  if (!stillOnTarget()) co_return capture;
  MarkerPaste paste = co_await pasteMarker(true);
  // Refused, the clipboard still holds the user's content, or a newer copy that putting the saved
  // one back would lose.
  if (paste == MarkerPaste::notWritten) co_return capture;

  if (paste == MarkerPaste::fieldPastedItsCopy) {
    // The field had a selection: its copy went back in over it. That paste is taken back (when
    // it inserted anything), then the marker goes in as usual.
    bool undone = true;
    if (holdsContent(clipboard_)) {
      undone = co_await undoPaste(kUndoOwnCopy);
    }
    if (!undone) {
      clipboard_.restore(user);
      co_return capture;
    }
    Log::write(u"🔍 Inserting cursor marker"_s);
    if (!stillOnTarget()) {
      clipboard_.restore(user);
      co_return capture;
    }
    paste = co_await pasteMarker(false);
    if (paste == MarkerPaste::notWritten) {
      clipboard_.restore(user);
      co_return capture;
    }
  }
  if (paste == MarkerPaste::notSent) {
    clipboard_.restore(user);
    co_return capture;
  }
  const bool fetched =
      paste == MarkerPaste::fetched || paste == MarkerPaste::fetchedNothingSelected;

  Log::write(kAllCalled);
  const Copy marked = co_await copyAll();
  const QChar marker(kMarker);
  if (marked.text) {
    const qsizetype at = marked.text->text().indexOf(marker);
    if (at >= 0) {
      capture.caretOffset = at;
      Log::write(u"✅ Found cursor position at: %1"_s.arg(at));
    } else {
      Log::write(u"⚠️ Marker not found in text"_s);
    }
  }

  // Undo only what certainly landed: otherwise the undo would take back the user's own edit.
  // When no copy could be made or read, the application's fetch of the marker is the evidence
  // left.
  const bool landed = marked.showsMarker || (!marked.text && fetched);
  bool markerGone = true;
  if (landed) {
    markerGone = co_await undoPaste(kUndoMarker);
  } else {
    Log::write(u"⚠️ AccessibilityManager: The marker did not arrive; no undo sent"_s);
  }

  // After a key that could not be sent nothing more goes to the field: a copy would select all
  // of it, or read the marker as the user's text.
  if (marked.sent && markerGone) {
    // Into an empty selection the marker added one character, so the marked copy without it is
    // the field's text, and the undo left the field as it was: caret in place, nothing
    // selected. A field that already held the marker's character is copied again, as is one
    // whose selection the marker replaced (its text is no longer in the marked copy); that copy
    // leaves the field's text selected.
    if (paste == MarkerPaste::fetchedNothingSelected && marked.text &&
        marked.text->text().count(marker) == 1 && capture.caretOffset) {
      AttributedText text = *marked.text;
      text.remove(*capture.caretOffset, 1);
      capture.text = text;
      Log::write(u"✅ AccessibilityManager: Nothing was selected; the text is the marked copy"_s);
    } else {
      Log::write(kAllCalled);
      const Copy result = co_await copyAll();
      capture.text = result.text;
    }
  }
  clipboard_.restore(user);
  co_return capture;
}

QCoro::Task<AccessibilityManager::Capture>
AccessibilityManager::getNSAttributedStringAllWithCursor() {
  Log::write(kWithCursorCalled);
  Capture capture;
  const auto operation = DesktopOperation::begin();
  if (!operation) {
    Log::write(u"⚠️ AccessibilityManager: Another desktop operation is running"_s);
  } else if (focusIsDrivable()) {
    capture = co_await captureAroundMarker();
  }
  logResult(capture);
  co_return capture;
}

QCoro::Task<Result<AccessibilityManager::Capture>> AccessibilityManager::captureWindow(
    quint64 window) {
  Log::write(kWithCursorCalled);
  target_ = window;
  targetLost_ = false;
  failure_.reset();
  const Capture capture = co_await captureAroundMarker();
  target_.reset();
  logResult(capture);
  if (targetLost_) co_return fail(CaptureError{CaptureError::Kind::windowChanged});
  if (!capture.text && failure_) co_return fail(CaptureError{*failure_});
  co_return capture;
}

void AccessibilityManager::noteFailure(CaptureError::Kind kind) {
  if (!failure_) failure_ = kind;
}

bool AccessibilityManager::stillOnTarget() {
  if (targetLost_) return false;
  if (!target_ || isActiveWindow(focus_, *target_)) return true;
  Log::write(u"⚠️ AccessibilityManager: Another window came to the front; stopping"_s);
  targetLost_ = true;
  return false;
}

// With the marker in the field, a window that took over is sent back once: the undo must reach
// the field the marker went into.
QCoro::Task<bool> AccessibilityManager::backOnTarget() {
  if (!target_ || isActiveWindow(focus_, *target_)) co_return true;
  const quint64 window = *target_;
  bool back = false;
  if (focus_.activate(window)) back = co_await focus_.awaitActive(window, kActivationWait);
  if (!back) {
    Log::write(u"⚠️ AccessibilityManager: Another window came to the front; stopping"_s);
    targetLost_ = true;
  }
  co_return back;
}

void AccessibilityManager::logResult(const Capture& capture) {
  Log::write(u"🔵 Returning NSAttributedString (length: %1) with cursor position: %2"_s
                 .arg(capture.text ? capture.text->length() : 0)
                 .arg(capture.caretOffset.value_or(-1)));
}

}  // namespace velto
