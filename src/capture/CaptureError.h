#pragma once

#include <QString>

namespace velto {

// Why Velto stopped driving the window a prompt was opened over. Whatever the step, the field is
// left as it was and the user's clipboard is put back; after a failed write-back the document
// stays on the clipboard.
struct CaptureError {
  enum class Kind {
    noDrivableWindow,
    busy,
    windowChanged,
    keysRefused,
    clipboardRefused,
    timedOut,
    notPasted,  // the field, read back, does not hold the document
    // The focus is on something that takes no text (a dialog's button or list, as the bus shows
    // it), or the field's copy showed neither the marker nor any text of its own.
    noTextField,
    // The window's class is one Velto never drives (the setting capture/excludedWindowClasses, or
    // by default terminals and editors whose keys mean something else): no key was sent.
    notRead,
  };
  Kind kind = Kind::noDrivableWindow;
  // The capture stopped where it could not put the field's caret or selection back.
  bool caretNotPutBack = false;
  // A marker's paste may still land in the field, or could not be undone.
  bool markerMayBeLeft = false;

  QString description() const;
  // What the prompt window says where the caret or selection may have moved.
  static QString caretNotPutBackText();
  // What it says where Velto's marker may be left in the field.
  static QString markerMayBeLeftText();
  bool operator==(const CaptureError&) const = default;

 private:
  QString reason() const;
};

}  // namespace velto
