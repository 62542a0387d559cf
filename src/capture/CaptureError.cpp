/*
 * Builds the message the user is shown for a failed capture. The message starts with the reason
 * its kind gives, followed by one sentence for each flag that is set, each ending in a full stop.
 */
#include "capture/CaptureError.h"

namespace velto {

// The reason always comes first and the flags follow in a fixed order. With kind busy and
// markerMayBeLeft set it reads "Velto is already reading or writing another window. Velto's marker
// may appear in your document: press Ctrl+Z there."
QString CaptureError::description() const {
  QString why = reason();
  if (caretNotPutBack) why += u' ' + caretNotPutBackText() + u'.';
  if (markerMayBeLeft) why += u' ' + markerMayBeLeftText() + u'.';
  return why;
}

QString CaptureError::markerMayBeLeftText() {
  return QStringLiteral("Velto's marker may appear in your document: press Ctrl+Z there");
}

QString CaptureError::caretNotPutBackText() {
  return QStringLiteral("Velto could not put your cursor back");
}

QString CaptureError::reason() const {
  switch (kind) {
    case Kind::noDrivableWindow:
      return QStringLiteral("There is no text field that Velto may type into.");
    case Kind::busy:
      return QStringLiteral("Velto is already reading or writing another window.");
    case Kind::windowChanged:
      return QStringLiteral("Another window came to the front, so Velto stopped.");
    case Kind::keysRefused:
      return QStringLiteral("The keys could not be sent to the application.");
    case Kind::clipboardRefused:
      return QStringLiteral("The clipboard refused Velto's text.");
    case Kind::timedOut:
      return QStringLiteral("The application did not answer in time.");
    case Kind::notPasted:
      return QStringLiteral("The application did not take the text.");
    case Kind::noTextField:
      return QStringLiteral("The focus is not in a text field.");
    case Kind::notRead:
      return QStringLiteral(
          "Velto does not read this application: the setting capture/excludedWindowClasses "
          "lists it.");
  }
  // Reached only for a value outside the listed kinds; the reason is then empty.
  return {};
}

}  // namespace velto
