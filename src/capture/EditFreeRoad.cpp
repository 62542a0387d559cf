#include "capture/EditFreeRoad.h"

#include "capture/CaptureTimings.h"
#include "capture/CaretKeys.h"
#include "capture/CopiedForms.h"
#include "capture/FieldDriver.h"
#include "capture/Keystroke.h"
#include "capture/LogLines.h"
#include "capture/OnWorker.h"
#include "core/BlockAttributes.h"
#include "core/Log.h"
#include "platform/Clipboard.h"

namespace velto {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace capture;

namespace {

// The paragraph the anchor splits comes in two copies, and a browser wraps only the one that
// crosses a paragraph break in the paragraph's element (<p>, a list item): the whole paragraph,
// its break included, takes the element of the half that has one.
void oneElementForTheSplitParagraph(AttributedText& text, qsizetype anchor) {
  const QString plain = text.text();
  if (anchor <= 0 || anchor >= plain.size()) return;
  if (plain[anchor - 1] == u'\n' || plain[anchor] == u'\n') return;
  const Attributes before = text.attributesAt(anchor - 1);
  const Attributes after = text.attributesAt(anchor);
  const bool fromBefore = before.contains(attr::block);
  if (!fromBefore && !after.contains(attr::block)) return;
  const Attributes& element = fromBefore ? before : after;
  const qsizetype start = plain.lastIndexOf(u'\n', anchor - 1) + 1;
  const qsizetype lineFeed = plain.indexOf(u'\n', anchor);
  const qsizetype end = lineFeed < 0 ? plain.size() : lineFeed + 1;
  for (const QString& key : {attr::block, attr::listStyle, attr::listDepth}) {
    if (element.contains(key)) {
      text.addAttribute(key, element.value(key), start, end - start);
    } else {
      text.removeAttribute(key, start, end - start);
    }
  }
}

}  // namespace

EditFreeRoad::EditFreeRoad(FieldDriver& field, bool answersPingsAfterItsCopy)
    : field_(field), answersPingsAfterItsCopy_(answersPingsAfterItsCopy) {}

// The selection first (a copy of nothing selected copies nothing), then the text on either side
// of the anchor: Shift+Ctrl+Home and Shift+Ctrl+End keep the selection's anchor where it is.
QCoro::Task<std::optional<Capture>> EditFreeRoad::run() {
  Log::write(capture_log::readingByCopies());
  user_ = field_.clipboard().save();
  if (!field_.stillOnTarget()) co_return capture_;
  const Part selection = co_await copyPart(std::nullopt);
  const Part before = co_await copyPart(Shortcut::selectToStart);
  const Part after = co_await copyPart(Shortcut::selectToEnd);
  if (after.sent && !selection.text && !before.text && !after.text) {
    // An empty field, or a focus on no text at all (a dialog's button), which the copies cannot
    // tell apart; no arrow goes there.
    Log::write(capture_log::nothingCopied());
    field_.keepRestored(user_, kRestoreWatch);
    co_return std::nullopt;
  }
  if (!after.sent || !field_.stillOnTarget()) {
    field_.keepRestored(user_, kRestoreWatch);
    co_return capture_;
  }
  // The text after the anchor is selected now: the arrow left ends that selection at the anchor.
  // Where no text came after it (the anchor at the text's end), nothing is selected and the caret
  // is there already: an arrow would move it.
  KeySender& keys = field_.keys();
  if (after.text) {
    const bool back = co_await strokeShortcut(keys, Shortcut::left, 0ms, 0ms);
    if (!back) {
      field_.keepRestored(user_, kRestoreWatch);
      co_return capture_;
    }
  }
  AttributedText text = before.text.value_or(AttributedText());
  const qsizetype anchor = text.length();
  if (after.text) text.insert(anchor, *after.text);
  oneElementForTheSplitParagraph(text, anchor);
  const QString plain = text.text();
  const bool there = co_await caretIsAt(field_, plain, anchor);
  if (!there) {
    // A copy that came after its wait, or a field whose keys do otherwise: the copies may not be
    // the whole text, which the marker's copy reads.
    Log::write(capture_log::copiesNotTheText());
    field_.keepRestored(user_, kRestoreWatch);
    co_return std::nullopt;
  }
  capture_.text = text;
  capture_.formattingNotRead = before.formattingNotRead || after.formattingNotRead;
  capture_.caretOffset = anchor;
  if (selection.text && !selection.text->text().isEmpty()) {
    co_await putTheSelectionBack(plain, selection);
  }
  field_.keepRestored(user_, kRestoreWatch);
  co_return capture_;
}

// From the anchor, the selection's characters are selected again on the side where the text
// holds them, and copied.
QCoro::Task<> EditFreeRoad::putTheSelectionBack(const QString& text, const Part& selection) {
  const qsizetype anchor = *capture_.caretOffset;
  const QString copied = selection.text->text();
  const auto range = co_await selectCopyAgain(field_, text, anchor, copied, false);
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
    Log::write(capture_log::partCopyRefused());
    field_.noteFailure(CaptureError::Kind::keysRefused);
    co_return part;
  }
  part.sent = true;
  // A copy of nothing selected copies nothing (a browser takes the clipboard with nothing on it):
  // known once the application has answered pings where they come after its copy, else only when
  // no copy comes in time.
  bool arrived = false;
  if (answersPingsAfterItsCopy_) {
    arrived = co_await field_.awaitCopyOrHandled(owners);
  } else {
    arrived = co_await field_.awaitCopy(owners, FieldDriver::CopyFor::part);
  }
  if (!arrived) co_return part;
  CopiedForms forms = CopiedForms::from(clipboard);
  clipboard.restore(user_);
  if (!forms.plain || forms.plain->isEmpty()) co_return part;
  const FieldDriver::CopiedText read = co_await FieldDriver::readCopy(std::move(forms));
  part.text = read.text;
  part.formattingNotRead = read.formattingNotRead;
  co_return part;
}

}  // namespace velto
