#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

#include "core/AttributedText.h"
#include "platform/Clipboard.h"
#include "platform/KeySender.h"

namespace velto {

class FocusProbe;

// Reads the whole content of the focused text field of another application, with its
// formatting and the caret position, by driving it as a user would: paste a marker at the
// caret, select all and copy, find the marker, undo the paste, select all and copy again. The
// user's clipboard is saved first and put back on every path. A key that cannot be sent ends the
// capture, after the undo of a marker that landed, so the field is left as it was. The waits
// between keys are timers on the event loop: Velto may own the clipboard meanwhile and must
// answer the paste requests.
class AccessibilityManager {
 public:
  struct Capture {
    std::optional<AttributedText> text;
    std::optional<qsizetype> caretOffset;  // UTF-16 units in front of the caret
  };

  // The caret marker pasted into the field.
  static constexpr char16_t kMarker = u'\u25CA';

  AccessibilityManager(Clipboard& clipboard, KeySender& keys, FocusProbe& focus,
                       QStringList excludedWindowClasses);

  // Puts the text on the clipboard and pastes it (nothing, when the clipboard refused it); the
  // clipboard is not restored.
  QCoro::Task<> insertText(QString text);
  QCoro::Task<std::optional<AttributedText>> getNSAttributedStringAll();
  QCoro::Task<Capture> getNSAttributedStringAllWithCursor();

 private:
  struct Copy {
    bool sent = false;  // the keys of select all and copy went out
    std::optional<AttributedText> text;
    ClipboardContents offered;  // every form the copy put on the clipboard
  };

  bool focusIsDrivable();
  QCoro::Task<Capture> captureAroundMarker();
  QCoro::Task<Copy> copyAll();
  QCoro::Task<bool> undoMarker();
  QCoro::Task<> awaitMarkerFetch();
  std::optional<AttributedText> readCopiedText();

  Clipboard& clipboard_;
  KeySender& keys_;
  FocusProbe& focus_;
  QStringList excludedWindowClasses_;
};

}  // namespace velto
