#pragma once

#include <QCoroTask>
#include <QList>
#include <optional>

#include "capture/AccessibilityManager.h"
#include "core/Result.h"
#include "platform/Clipboard.h"

namespace velto {

class AccessibilityBus;
class FocusProbe;
class KeySender;
class StoredFocusManager;

// What the target window drives: the desktop's ports, the stored focus and the capture.
struct TargetDesktop {
  Clipboard& clipboard;
  KeySender& keys;
  FocusProbe& focus;
  StoredFocusManager& storedFocus;
  AccessibilityManager& capture;
  // Where the target's field shows on it, a write-back is checked there; none: never.
  AccessibilityBus* bus = nullptr;
};

// The part of the field an Apply changes: the characters [from, from + length) of the text the
// field holds (`field`) become `part` (its clipboard forms).
struct ChangedPart {
  QString field;
  qsizetype from = 0;
  qsizetype length = 0;
  QList<ClipboardRepresentation> part;
};

// The window a prompt window was opened over (the stored focus): Velto reads its field and
// writes the result back into it, and into no other window. Every operation holds the one
// desktop guard, taken before anything touches the clipboard, checks before every shortcut that
// the target is still the active window, and fails with a CaptureError.
class TargetWindow {
 public:
  explicit TargetWindow(TargetDesktop desktop);

  // Brings the target to the front (when it is not there) and reads its field with the caret.
  QCoro::Task<Result<AccessibilityManager::Capture>> capture();
  // Puts the document on the clipboard (one item, the given forms) and pastes it over the whole
  // field of the target. Waits for a running capture to end first. Where the field shows on the
  // accessibility bus, it must then hold the document's text (else CaptureError::notPasted), and
  // the caret, when given, goes there; elsewhere the application's fetch of the document is all
  // that is known. After any failure the document is on the clipboard, for the user to paste by
  // hand. Where the application's row pastes only the changed part and `changed` is given, that
  // part is selected with the arrows and pasted over, once a copy of it shows it is the field's;
  // otherwise the whole field is pasted over. The clipboard then holds the document.
  QCoro::Task<Result<>> writeBack(QList<ClipboardRepresentation> document,
                                  std::optional<qsizetype> caret = std::nullopt,
                                  std::optional<ChangedPart> changed = std::nullopt);
  // Brings the target to the front and waits until it is active.
  QCoro::Task<Result<>> refocus();

 private:
  QCoro::Task<Result<quint64>> activateTarget();
  QCoro::Task<Result<>> pasteOver(quint64 window, bool whole);
  QCoro::Task<bool> selectPart(quint64 window, ChangedPart changed);
  QCoro::Task<Result<>> awaitPaste();
  QCoro::Task<Result<>> confirmPasted(QString text, std::optional<qsizetype> caret);

  TargetDesktop desktop_;
};

}  // namespace velto
