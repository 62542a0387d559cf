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

enum class Paste { notWritten, notSent, sent };

// The text on the clipboard, then Ctrl+V. A refused write sends no paste: it would put whatever
// the clipboard still holds into the field.
QCoro::Task<Paste> pasteText(Clipboard& clipboard, KeySender& keys, QString text) {
  Log::write(u"🔵 AccessibilityManager: insertText called with: "_s + text);
  const bool written = clipboard.writeText(text);
  if (!written) {
    Log::write(u"🔴 AccessibilityManager: Unable to set string in pasteboard"_s);
    co_return Paste::notWritten;
  }
  const bool pasted = co_await strokeShortcut(keys, Shortcut::paste, 0ms, 0ms);
  if (!pasted) {
    Log::write(u"🔴 AccessibilityManager: Unable to get Keydown KeyUp events"_s);
    co_return Paste::notSent;
  }
  co_return Paste::sent;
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
  co_await pasteText(clipboard_, keys_, text);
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

// The application must fetch the marker from us before the clipboard changes again, or its paste
// fails (and a Qt application whose paste source changed under it crashed). The port reports the
// application's fetch (not a clipboard manager's); a paste that never comes costs half a second.
QCoro::Task<bool> AccessibilityManager::awaitMarkerFetch() {
  co_return co_await clipboard_.awaitFetch(kFetchWait);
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

// Left undone, the marker stays in the user's text. A press that could not be made sent nothing,
// so one more try cannot undo twice.
QCoro::Task<bool> AccessibilityManager::undoMarker() {
  Log::write(u"🔍 Undoing marker insertion"_s);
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
  const auto marker = QString(QChar(kMarker));
  const Paste paste = co_await pasteText(clipboard_, keys_, marker);
  if (paste != Paste::sent) {
    noteFailure(paste == Paste::notWritten ? CaptureError::Kind::clipboardRefused
                                           : CaptureError::Kind::keysRefused);
  }
  // Refused, the clipboard still holds the user's content, or a newer copy that putting the saved
  // one back would lose.
  if (paste == Paste::notWritten) co_return capture;
  if (paste == Paste::notSent) {
    clipboard_.restore(user);
    co_return capture;
  }
  const bool fetched = co_await awaitMarkerFetch();

  Log::write(kAllCalled);
  const Copy marked = co_await copyAll();
  if (marked.text) {
    const qsizetype at = marked.text->text().indexOf(QChar(kMarker));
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
    markerGone = co_await undoMarker();
  } else {
    Log::write(u"⚠️ AccessibilityManager: The marker did not arrive; no undo sent"_s);
  }

  // After a key that could not be sent nothing more goes to the field: a copy would select all
  // of it, or read the marker as the user's text.
  if (marked.sent && markerGone) {
    Log::write(kAllCalled);
    const Copy result = co_await copyAll();
    capture.text = result.text;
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
