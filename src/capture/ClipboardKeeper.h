#pragma once

#include <QtGlobal>
#include <chrono>
#include <optional>

#include "platform/Clipboard.h"

namespace velto {

class FocusProbe;

// Keeps the user's clipboard through a capture: counts the field's copies that missed their wait
// (each takes the clipboard when it comes), puts the user's clipboard back, and has the clipboard
// keep it over the copies still to come.
class ClipboardKeeper {
 public:
  ClipboardKeeper(Clipboard& clipboard, FocusProbe& focus);

  // A copy went out to the field.
  void copySent();
  // A copy missed its wait; `owners`: the clipboard owners counted before it was sent.
  void copyLate(quint64 owners);

  // Puts the user's clipboard back, and keeps it over a copy of the field's that missed its wait
  // and is still to come, or, for `watch`, over any copy of the target application's in that
  // time (a browser's copies land on later turns, the one of a select all now and then after the
  // copy it was waited for): the user's clipboard is the last word. The clipboard keeps it (the
  // capture does not wait for a copy that may never come); a copy of another application's, or
  // Velto's own next write, ends the keep. `window`: the target, else the focused window.
  void keepRestored(const ClipboardContents& user, std::optional<quint64> window,
                    std::chrono::milliseconds watch = std::chrono::milliseconds(0));

 private:
  Clipboard& clipboard_;
  FocusProbe& focus_;
  // The clipboard owners counted before the first copy that missed its wait, if one did.
  std::optional<quint64> lateCopyOwners_;
  // The copies sent since, the first late one among them: each takes the clipboard when it comes.
  int copiesSinceLate_ = 0;
};

}  // namespace velto
