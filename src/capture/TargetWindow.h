#pragma once

#include <QCoroTask>
#include <QList>
#include <optional>

#include "capture/AccessibilityManager.h"
#include "core/Result.h"
#include "platform/Clipboard.h"

namespace velto {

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
  // field of the target. Waits for a running capture to end first. After any failure the
  // document is on the clipboard, for the user to paste by hand.
  QCoro::Task<Result<>> writeBack(QList<ClipboardRepresentation> document);
  // Brings the target to the front and waits until it is active.
  QCoro::Task<Result<>> refocus();

 private:
  QCoro::Task<Result<quint64>> activateTarget();
  QCoro::Task<Result<>> pasteOver(quint64 window);

  TargetDesktop desktop_;
};

}  // namespace velto
