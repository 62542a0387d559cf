/*
 * Writes a session's document back into its source application through the target window, then
 * brings Velto's window forward. When the field's current document is given, only the part that
 * documentChange finds different is handed on, with the field's text, the change's offset and
 * length, and its own clipboard item. A failed write is logged by its error kind and yields false.
 */
#include "chat/DocumentWriteBack.h"

#include <QTimer>

#include "capture/CaptureError.h"
#include "capture/TargetWindow.h"
#include "chat/LogLines.h"
#include "chat_model/AttributedTextClipboard.h"
#include "core/Log.h"

namespace velto {

DocumentWriteBack::DocumentWriteBack(ChatDesktop desktop, QObject* parent)
    : QObject(parent), desktop_(std::move(desktop)) {}

QCoro::Task<bool> DocumentWriteBack::write(AttributedText document, std::optional<qsizetype> caret,
                                           std::optional<AttributedText> field) {
  Log::write(chat_log::applyingDocument());
  auto item = clipboardItem(document);
  std::optional<ChangedPart> changed;
  if (field) {
    // When no change is found, `changed` stays empty and the target gets only the whole document's
    // item.
    if (const auto change = documentChange(*field, document)) {
      changed = ChangedPart{field->text(), change->from, change->length, partItem(change->part)};
    }
  }
  const auto written = co_await desktop_.target.writeBack(std::move(item), caret, changed);
  if (!written) {
    const auto* reason = written.error().as<CaptureError>();
    // An error that is not a CaptureError is treated as keysRefused, which falls to the default
    // branch and logs the error's description.
    const auto kind = reason ? reason->kind : CaptureError::Kind::keysRefused;
    switch (kind) {
      case CaptureError::Kind::busy:  // told by the target window
        break;
      case CaptureError::Kind::noDrivableWindow:
        Log::write(chat_log::noStoredElementToWrite());
        break;
      case CaptureError::Kind::windowChanged:
        Log::write(chat_log::storedElementGone());
        break;
      default:
        Log::write(chat_log::documentNotPasted(written.error().description()));
    }
    co_return false;
  }
  // Posted to the event loop with zero delay, so the refocus runs after this coroutine has
  // returned true, and it is dropped if this object is destroyed first.
  QTimer::singleShot(0, this, &DocumentWriteBack::returnFocusToApp);
  co_return true;
}

void DocumentWriteBack::returnFocusToApp() {
  if (desktop_.activateVelto) desktop_.activateVelto();
  Log::write(chat_log::focusReturned());
}

}  // namespace velto
