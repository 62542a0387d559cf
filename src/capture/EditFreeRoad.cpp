#include "capture/EditFreeRoad.h"

#include "capture/CaptureTimings.h"
#include "capture/CaretKeys.h"
#include "capture/CopiedForms.h"
#include "capture/FieldDriver.h"
#include "capture/Keystroke.h"
#include "capture/LogLines.h"
#include "capture/OnWorker.h"
#include "core/Log.h"
#include "platform/Clipboard.h"

namespace velto {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace capture;

EditFreeRoad::EditFreeRoad(FieldDriver& field) : field_(field) {}

QStringList EditFreeRoad::windowClasses() {
  QStringList classes;
  // Not Firefox: its copy of a selection that begins at a paragraph's end leaves that break out,
  // and its copies can come later than the wait that tells a copy of nothing.
  classes << u"gedit"_s << u"mousepad"_s << u"chromium"_s;
  return classes;
}

// The selection first (a copy of nothing selected copies nothing), then the text on either side
// of the anchor: Shift+Ctrl+Home and Shift+Ctrl+End keep the selection's anchor where it is.
QCoro::Task<std::optional<EditFreeRoad::Capture>> EditFreeRoad::run() {
  Log::write(u"🔵 EditFreeRoad: Reading the field by its copies, with no edit"_s);
  user_ = field_.clipboard().save();
  if (!field_.stillOnTarget()) co_return capture_;
  const Part selection = co_await copyPart(std::nullopt);
  const Part before = co_await copyPart(Shortcut::selectToStart);
  const Part after = co_await copyPart(Shortcut::selectToEnd);
  if (after.sent && !selection.text && !before.text && !after.text) {
    // An empty field, or a focus on no text at all (a dialog's button), which the copies cannot
    // tell apart; no arrow goes there.
    Log::write(logline::kNothingCopied.toString());
    field_.keepRestored(user_, kRestoreWatch);
    co_return std::nullopt;
  }
  KeySender& keys = field_.keys();
  bool back = false;
  if (after.sent && field_.stillOnTarget()) {
    back = co_await strokeShortcut(keys, Shortcut::left, 0ms, 0ms);
  }
  if (back) {
    AttributedText text = before.text.value_or(AttributedText());
    const qsizetype anchor = text.length();
    if (after.text) text.insert(anchor, *after.text);
    capture_.text = text;
    capture_.formattingNotRead = before.formattingNotRead || after.formattingNotRead;
    const QString plain = text.text();
    const bool there = co_await caretIsAt(field_, plain, anchor);
    if (there) {
      capture_.caretOffset = anchor;
      if (selection.text && !selection.text->text().isEmpty()) {
        co_await putTheSelectionBack(plain, selection);
      }
    } else {
      Log::write(u"⚠️ EditFreeRoad: The caret is not where the copies put it"_s);
    }
  }
  field_.keepRestored(user_, kRestoreWatch);
  co_return capture_;
}

// From the anchor, the selection's characters are selected again on the side where the text
// holds them, and copied.
QCoro::Task<> EditFreeRoad::putTheSelectionBack(const QString& text, const Part& selection) {
  const qsizetype anchor = *capture_.caretOffset;
  const QString copied = selection.text->text();
  const auto range = co_await selectCopyAgain(field_, text, anchor, copied, 0ms);
  if (!range) {
    Log::write(u"⚠️ EditFreeRoad: Could not select the selection again"_s);
    co_return;
  }
  capture_.selection = range;
  capture_.caretOffset = range->location;
  Log::write(u"✅ EditFreeRoad: The selection is selected again"_s);
}

QCoro::Task<EditFreeRoad::Part> EditFreeRoad::copyPart(std::optional<Shortcut> selecting) {
  Part part;
  Clipboard& clipboard = field_.clipboard();
  KeySender& keys = field_.keys();
  if (!field_.stillOnTarget()) co_return part;
  if (selecting) {
    const bool selected = co_await strokeShortcut(keys, *selecting, 0ms, 0ms);
    if (!selected) {
      field_.noteFailure(CaptureError::Kind::keysRefused);
      co_return part;
    }
  }
  const quint64 owners = clipboard.ownerChanges();
  const bool copied = co_await strokeShortcut(keys, Shortcut::copy, 0ms, 0ms);
  if (!copied) {
    Log::write(logline::kCopyRefused.toString());
    field_.noteFailure(CaptureError::Kind::keysRefused);
    co_return part;
  }
  part.sent = true;
  // A copy of nothing selected copies nothing (a browser takes the clipboard with nothing on it).
  const bool arrived = co_await clipboard.awaitOwnerChange(owners, kCopyWait);
  if (!arrived) co_return part;
  // A browser copies on a later turn: the last of a burst is read.
  for (int more = 0; more < kCopyBurst; ++more) {
    const quint64 seen = clipboard.ownerChanges();
    const bool another = co_await clipboard.awaitOwnerChange(seen, kCopyQuiet);
    if (!another) break;
  }
  const CopiedForms forms = CopiedForms::from(clipboard);
  clipboard.restore(user_);
  if (!forms.plain || forms.plain->isEmpty()) co_return part;
  const auto read = [forms] {
    Part reading;
    reading.text = readCopiedText(forms, &reading.formattingNotRead);
    return reading;
  };
  const Part reading = co_await onWorker(read);
  part.text = reading.text;
  part.formattingNotRead = reading.formattingNotRead;
  co_return part;
}

}  // namespace velto
