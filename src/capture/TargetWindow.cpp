#include "capture/TargetWindow.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <span>

#include "capture/Applications.h"
#include "capture/CaptureError.h"
#include "capture/CaptureTimings.h"
#include "capture/DesktopOperation.h"
#include "capture/DrivableWindow.h"
#include "capture/FieldText.h"
#include "capture/Keystroke.h"
#include "capture/LogLines.h"
#include "capture/StoredFocusManager.h"
#include "core/Log.h"
#include "platform/AccessibilityBus.h"
#include "platform/FocusProbe.h"

namespace velto {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace capture;

namespace {

Error captureError(CaptureError::Kind kind) {
  return CaptureError{kind};
}

}  // namespace

TargetWindow::TargetWindow(TargetDesktop desktop) : desktop_(desktop) {}

QCoro::Task<Result<AccessibilityManager::Capture>> TargetWindow::capture() {
  const auto operation = DesktopOperation::begin();
  if (!operation) {
    Log::write(u"⚠️ TargetWindow: Another desktop operation is running"_s);
    co_return fail(captureError(CaptureError::Kind::busy));
  }
  const auto window = co_await activateTarget();
  if (!window) co_return fail(window.error());
  co_return co_await desktop_.capture.captureWindow(*window);
}

QCoro::Task<Result<>> TargetWindow::writeBack(QList<ClipboardRepresentation> document,
                                              std::optional<qsizetype> caret,
                                              std::optional<ChangedPart> changed) {
  // The guard first: a capture running now would put the user's old clipboard back over the
  // document.
  const auto operation = co_await DesktopOperation::awaitTurn(kTurnWait);
  // On every path, so that the user can paste the document by hand; over a copy the field may
  // still make for the capture just before.
  const bool written = desktop_.clipboard.writeOverLateCopies(document);
  if (!operation) {
    Log::write(u"⚠️ TargetWindow: Another desktop operation is running"_s);
    co_return fail(captureError(CaptureError::Kind::busy));
  }
  if (!written) {
    Log::write(u"🔴 TargetWindow: The clipboard refused the document"_s);
    co_return fail(captureError(CaptureError::Kind::clipboardRefused));
  }
  Log::write(u"✅ TargetWindow: The document is on the clipboard with its formatting"_s);
  // Right after a capture the target may still hold the formats of the marker (plain text).
  const auto stored = desktop_.storedFocus.getStoredElement();
  const quint64 target = stored ? stored->window : 0;
  co_await desktop_.clipboard.awaitFreshFormatLists(target);
  const auto window = co_await activateTarget();
  if (!window) co_return fail(window.error());
  bool partSelected = false;
  if (changed) {
    const Application* row = co_await desktop_.capture.application();
    if (row->pastesChangedPart) {
      // A write of ours ends the watch for a late copy, which would put the document back over
      // the copy that checks the part.
      desktop_.clipboard.write(document);
      partSelected = co_await selectPart(*window, *changed);
      // That copy took the clipboard: the part goes there for its paste, or the document again.
      const bool offered =
          desktop_.clipboard.writeOverLateCopies(partSelected ? changed->part : document);
      if (!offered) {
        Log::write(u"🔴 TargetWindow: The clipboard refused the document"_s);
        co_return fail(captureError(CaptureError::Kind::clipboardRefused));
      }
    }
  }
  const bool whole = !partSelected;
  const auto pasted = co_await pasteOver(*window, whole);
  // The document again after its part, for the user to paste by hand where it failed.
  if (partSelected) desktop_.clipboard.write(document);
  if (!pasted) co_return pasted;
  QString text;
  for (const auto& [type, bytes] : document) {
    if (type == u"text/plain") text = QString::fromUtf8(bytes);
  }
  co_return co_await confirmPasted(text, caret);
}

// The application fetched the document, which it may do and still not insert it (a read-only
// field): where the field can be read back, it must hold the text.
QCoro::Task<Result<>> TargetWindow::confirmPasted(QString text, std::optional<qsizetype> caret) {
  const auto stored = desktop_.storedFocus.getStoredElement();
  if (!desktop_.bus || !stored || stored->pid <= 0) co_return Result<>{};
  const auto field = co_await desktop_.bus->focusedField(stored->pid);
  // A browser's rich field shows its paragraphs as objects of their own: its text is not there.
  if (!field || field->webRich) {
    Log::write(
        u"🔵 TargetWindow: The field cannot be read back; the application took the document"_s);
    co_return Result<>{};
  }
  QElapsedTimer waited;
  waited.start();
  while (true) {
    const auto state = co_await desktop_.bus->read(*field);
    if (state && sameCharacters(state->text, text)) break;
    if (std::chrono::milliseconds(waited.elapsed()) >= kLandWait) {
      Log::write(u"🔴 TargetWindow: The field does not hold the document"_s);
      co_return fail(captureError(CaptureError::Kind::notPasted));
    }
    co_await QCoro::sleepFor(kLandPoll);
  }
  Log::write(capture_log::fieldHoldsDocument());
  if (caret) {
    const bool placed = co_await desktop_.bus->select(*field, *caret, std::nullopt);
    if (!placed) Log::write(u"⚠️ TargetWindow: Could not put the caret back"_s);
  }
  co_return Result<>{};
}

QCoro::Task<Result<>> TargetWindow::refocus() {
  const auto operation = DesktopOperation::begin();
  if (!operation) co_return fail(captureError(CaptureError::Kind::busy));
  const auto window = co_await activateTarget();
  if (!window) co_return fail(window.error());
  co_return Result<>{};
}

QCoro::Task<Result<quint64>> TargetWindow::activateTarget() {
  const auto stored = desktop_.storedFocus.getStoredElement();
  if (!stored) co_return fail(captureError(CaptureError::Kind::noDrivableWindow));
  const quint64 window = stored->window;
  if (isActiveWindow(desktop_.focus, window)) co_return window;
  const auto refocused = desktop_.storedFocus.refocusStoredElement();
  if (!refocused) co_return fail(captureError(CaptureError::Kind::noDrivableWindow));
  const bool isActive = co_await desktop_.focus.awaitActive(window, kActivationWait);
  if (!isActive) {
    Log::write(u"🔴 TargetWindow: The target window did not come to the front"_s);
    co_return fail(captureError(CaptureError::Kind::windowChanged));
  }
  Log::write(u"✅ TargetWindow: Refocused the target window"_s);
  co_return window;
}

// Select-all (where the `whole` field is pasted over, else the selection the paste goes over is
// made) and paste go only into the target: anywhere else they would replace another field's whole
// content. The keys go out together (an application handles them in order); the application's
// fetch of the document shows that the paste happened.
QCoro::Task<Result<>> TargetWindow::pasteOver(quint64 window, bool whole) {
  struct Step {
    Shortcut shortcut;
    const char16_t* sent;
    const char16_t* refused;
  };
  static constexpr Step steps[] = {
      {Shortcut::selectAll, u"✅ TargetWindow: Sent Ctrl+A to select all text",
       u"🔴 TargetWindow: Failed to create Ctrl+A events"},
      {Shortcut::paste, u"✅ TargetWindow: Sent Ctrl+V to paste new content",
       u"🔴 TargetWindow: Failed to create Ctrl+V events"},
  };
  for (const Step& step : std::span(steps).subspan(whole ? 0 : 1)) {
    if (!isActiveWindow(desktop_.focus, window)) {
      co_return fail(captureError(CaptureError::Kind::windowChanged));
    }
    const bool stroked = co_await strokeShortcut(desktop_.keys, step.shortcut, 0ms, 0ms);
    if (!stroked) {
      Log::write(QString::fromUtf16(step.refused));
      co_return fail(captureError(CaptureError::Kind::keysRefused));
    }
    Log::write(QString::fromUtf16(step.sent));
  }
  co_return co_await awaitPaste();
}

// The changed part selected with the arrows: the caret to the field's nearer end (select all, and
// the arrow there ends the selection), to the part's far end, and over it with Shift; a copy of it
// must show the part's characters (the field may have changed since it was read). False where it
// did not, or a key could not be sent.
QCoro::Task<bool> TargetWindow::selectPart(quint64 window, ChangedPart changed) {
  const QString& field = changed.field;
  const qsizetype end = changed.from + changed.length;
  const bool fromStart =
      charactersBetween(field, 0, changed.from) <= charactersBetween(field, end, field.size());
  QList<Shortcut> keys{Shortcut::selectAll, fromStart ? Shortcut::left : Shortcut::right};
  const qsizetype toPart = fromStart ? charactersBetween(field, 0, changed.from)
                                     : charactersBetween(field, end, field.size());
  for (qsizetype i = 0; i < toPart; ++i)
    keys.append(fromStart ? Shortcut::right : Shortcut::left);
  const qsizetype over = charactersBetween(field, changed.from, end);
  for (qsizetype i = 0; i < over; ++i)
    keys.append(fromStart ? Shortcut::selectRight : Shortcut::selectLeft);
  for (const Shortcut key : keys) {
    if (!isActiveWindow(desktop_.focus, window)) co_return false;
    const bool stroked = co_await strokeShortcut(desktop_.keys, key, 0ms, 0ms);
    if (!stroked) co_return false;
  }
  const quint64 owners = desktop_.clipboard.ownerChanges();
  const bool copied = co_await strokeShortcut(desktop_.keys, Shortcut::copy, 0ms, 0ms);
  bool came = false;
  if (copied) came = co_await desktop_.clipboard.awaitOwnerChange(owners, kLateCopyWait);
  std::optional<QString> read;
  if (came) read = desktop_.clipboard.readText();
  const QString expected = field.mid(changed.from, changed.length);
  const bool same = read && copiesAs(*read, expected);
  Log::write(same ? capture_log::partSelected() : capture_log::partNotTheFields());
  co_return same;
}

// The application fetched what it pastes, and has stopped reading it.
QCoro::Task<Result<>> TargetWindow::awaitPaste() {
  const bool fetched = co_await desktop_.clipboard.awaitFetch(kDocumentFetchWait, kPasteAskLimit);
  if (!fetched) {
    Log::write(u"⚠️ TargetWindow: The application did not take the document in time"_s);
    co_return fail(captureError(CaptureError::Kind::timedOut));
  }
  // A browser's paste reads the clipboard more than once (the targets and the text, then again
  // a little later) and inserts what it read last: the document stays ours until it is done, so
  // that nothing taking the clipboard next can empty the paste.
  co_await desktop_.clipboard.awaitRequestsEnd(kPasteQuiet, kDocumentReadWait);
  co_return Result<>{};
}

}  // namespace velto
