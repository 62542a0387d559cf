#pragma once

#include <QKeySequence>
#include <QString>

namespace velto {

// The keys of the attributed-string inspector's capture, as the desktop writes them
// ("Ctrl+Shift+I"), and the hint the empty text views give with them.
inline QKeySequence captureShortcut() {
  return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I);
}

inline QString captureShortcutText() {
  return captureShortcut().toString(QKeySequence::NativeText);
}

inline QString captureHintText() {
  return QStringLiteral("Press %1 to capture text from the focused application")
      .arg(captureShortcutText());
}

}  // namespace velto
