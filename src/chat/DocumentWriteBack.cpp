#include "chat/DocumentWriteBack.h"

#include <QTimer>

#include "capture/CaptureError.h"
#include "capture/TargetWindow.h"
#include "chat_model/AttributedTextClipboard.h"
#include "core/Log.h"

namespace velto {

using namespace Qt::StringLiterals;

DocumentWriteBack::DocumentWriteBack(ChatDesktop desktop, QObject* parent)
    : QObject(parent), desktop_(std::move(desktop)) {}

QCoro::Task<bool> DocumentWriteBack::write(AttributedText document, std::optional<qsizetype> caret,
                                           std::optional<AttributedText> field) {
  Log::write(u"🔵 DocumentWriteBack: Applying document to external app..."_s);
  auto item = clipboardItem(document);
  std::optional<ChangedPart> changed;
  if (field) {
    if (const auto change = documentChange(*field, document)) {
      changed = ChangedPart{field->text(), change->from, change->length, partItem(change->part)};
    }
  }
  const auto written = co_await desktop_.target.writeBack(std::move(item), caret, changed);
  if (!written) {
    const auto* reason = written.error().as<CaptureError>();
    const auto kind = reason ? reason->kind : CaptureError::Kind::keysRefused;
    switch (kind) {
      case CaptureError::Kind::busy:
        Log::write(
            u"⚠️ DocumentWriteBack: Another desktop operation is running; the document stays on the clipboard"_s);
        break;
      case CaptureError::Kind::noDrivableWindow:
        Log::write(u"🔴 DocumentWriteBack: No stored element available for text replacement"_s);
        break;
      case CaptureError::Kind::windowChanged:
        Log::write(
            u"🔴 DocumentWriteBack: Failed to refocus stored element - element no longer valid"_s);
        break;
      default:
        Log::write(u"🔴 DocumentWriteBack: Failed to paste the document: "_s +
                   written.error().description());
    }
    co_return false;
  }
  Log::write(u"✅ DocumentWriteBack: Sent Ctrl+V to paste new content"_s);
  QTimer::singleShot(0, this, &DocumentWriteBack::returnFocusToApp);
  co_return true;
}

void DocumentWriteBack::returnFocusToApp() {
  if (desktop_.activateVelto) desktop_.activateVelto();
  Log::write(u"✅ DocumentWriteBack: Returned focus to velto app"_s);
}

}  // namespace velto
