#include "capture/MarkerRoad.h"

#include <QCoroTimer>
#include <algorithm>

#include "capture/CaptureTimings.h"
#include "capture/CaretKeys.h"
#include "capture/FieldText.h"
#include "capture/Keystroke.h"
#include "capture/LogLines.h"
#include "capture/OnWorker.h"
#include "core/Log.h"
#include "platform/Clipboard.h"
#include "platform/FocusProbe.h"
#include "platform/KeySender.h"

namespace velto {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace capture;

namespace {

// The marker on the clipboard, ready for a paste, marked as none of the user's for clipboard
// managers; false when the desktop refused it.
bool offerMarker(Clipboard& clipboard) {
  Log::write(capture_log::offeringMarker());
  const bool written = clipboard.writeWorkingText(kMarker.toString());
  if (!written) Log::write(capture_log::clipboardRefused());
  return written;
}

QCoro::Task<bool> sendPaste(KeySender& keys) {
  const bool pasted = co_await strokeShortcut(keys, Shortcut::paste, 0ms, 0ms);
  if (!pasted) Log::write(capture_log::pasteRefused());
  co_return pasted;
}

// How many characters `now` holds more than `before`, where it is `before` with them put in at
// `caret`; 0 where it is not.
qsizetype insertedAt(const QString& before, const QString& now, qsizetype caret) {
  const qsizetype added = now.size() - before.size();
  if (added <= 0 || now.left(caret) != before.left(caret) ||
      QStringView(now).mid(caret + added) != QStringView(before).mid(caret)) {
    return 0;
  }
  return added;
}

// Whether what a copy in the field put on the clipboard holds anything a paste would insert.
bool holdsContent(const Clipboard& clipboard) {
  const auto text = clipboard.readTextBytes();
  return text ? !text->isEmpty() : !clipboard.formats().isEmpty();
}

// Where a character that is no break lies beside the caret: the caret itself, else, on empty
// lines, the nearest edge of a paragraph with one (the one before where both are as near), the
// arrows over the breaks between (not past kReselectLimit); nothing in a text of breaks alone.
std::optional<qsizetype> besideACharacter(const QString& text, qsizetype caret) {
  const auto hasOne = [&](qsizetype at) {
    return (at < text.size() && !isBreak(text[at])) || (at > 0 && !isBreak(text[at - 1]));
  };
  // Only breaks lie between the caret and an edge tried: each is one character, and one arrow.
  for (qsizetype distance = 0; distance <= kReselectLimit; ++distance) {
    const qsizetype before = caret - distance;
    const qsizetype after = caret + distance;
    if (before < 0 && after > text.size()) break;
    if (before >= 0 && hasOne(before)) return before;
    if (after <= text.size() && hasOne(after)) return after;
  }
  return std::nullopt;
}

}  // namespace

MarkerRoad::MarkerRoad(FieldDriver& field, bool replaceTheMarkersRedo)
    : field_(field), replaceTheMarkersRedo_(replaceTheMarkersRedo) {}

QCoro::Task<Capture> MarkerRoad::run() {
  user_ = field_.clipboard().save();
  Log::write(capture_log::insertingMarker());
  if (!field_.stillOnTarget()) co_return capture_;
  field_.putBackAfterCopies(user_);
  co_await readAroundTheMarkers();
  if (replaceTheMarkersRedo_ && markerOnTheRedo_ && !unsure_) co_await replaceTheMarkersRedo();
  field_.putBackAfterCopies(std::nullopt);
  if (putUserBack_) field_.keepRestored(user_, watch_);
  co_return capture_;
}

// First the marker alone finds the caret; then a copy in front of a second marker's paste tells
// whether the marker replaced a selection. With nothing selected it copies nothing and the marker
// goes in at the caret again; a selection, which the undo selected again, goes into the clipboard
// and comes back with the paste.
QCoro::Task<> MarkerRoad::readAroundTheMarkers() {
  const bool marked = co_await markTheCaret();
  if (!marked) co_return;
  const std::optional<Pasted> second = co_await pasteAnotherMarker(true);
  if (!second) co_return;
  if (second->paste == MarkerPaste::fieldPastedItsCopy) {
    co_await readTheFieldsOwnPaste();
  } else {
    co_await compareTheSecondMarker(*second);
  }
}

// Nothing where the target went away, or the marker could not go in (its caret is then unknown).
QCoro::Task<std::optional<MarkerRoad::Pasted>> MarkerRoad::pasteAnotherMarker(bool copyFirst) {
  std::optional<Pasted> pasted;
  Log::write(capture_log::insertingMarker());
  if (!field_.stillOnTarget()) co_return pasted;
  const quint64 owners = field_.clipboard().ownerChanges();
  const MarkerPaste paste = co_await pasteMarker(copyFirst);
  if (paste == MarkerPaste::notWritten || paste == MarkerPaste::notSent) {
    capture_.caretOffset.reset();
    co_return pasted;
  }
  pasted = Pasted{paste, owners};
  co_return pasted;
}

// The marker alone, before any copy in the field: it finds the caret (or the selection it
// replaces) where the user left it. An editor that copies the caret's line when nothing is
// selected takes its caret to the line's start as it copies. True when the field's text without
// the marker and the caret are known, and the field may be driven on.
QCoro::Task<bool> MarkerRoad::markTheCaret() {
  const quint64 owners = field_.clipboard().ownerChanges();
  const MarkerPaste paste = co_await pasteMarker(false);
  if (paste == MarkerPaste::notWritten) {
    // Refused, the clipboard still holds the user's content, or a newer copy that putting the
    // saved one back would lose.
    putUserBack_ = false;
    co_return false;
  }
  if (paste == MarkerPaste::notSent) co_return false;
  const Marked first = co_await copyMarked(paste, owners);
  watch_ = first.copy.sent ? kRestoreWatch : 0ms;
  capture_.caretOffset = first.copy.markerAt;
  // After a key that could not be sent nothing more goes to the field: a copy would select all
  // of it, or read the marker as the user's text. Nor after a copy that never came, which left
  // unknown whether the field holds the marker.
  if (!first.usable()) co_return false;
  // Every text read below is a copy of the same field: the first tells whether its formatting
  // could be read.
  capture_.formattingNotRead = first.copy.formattingNotRead;
  if (!first.unmarked) {
    if (first.copy.markerAt) {
      // The field already held the marker: read again, the earlier marker taken for the caret,
      // which may not be the user's.
      co_await readWhereUnsure();
    } else if (first.copy.text && !first.copy.text->text().isEmpty()) {
      // The marker did not land: the copy is the field's text, its caret unknown, and the user is
      // told where it was left.
      capture_.text = first.copy.text;
      co_await endTheSelectAll(first.copy);
      field_.noteCaretNotPutBack();
    } else {
      // Neither the marker nor a character of its own: whatever has the focus took no text,
      // and nothing more is sent to it.
      Log::write(capture_log::nothingOfItsOwn());
      field_.noteFailure(CaptureError::Kind::noTextField);
    }
    co_return false;
  }
  caret_ = *first.copy.markerAt;
  text_ = *first.unmarked;
  co_return true;
}

// The copy in front of the second paste took the clipboard: the field had a selection (or is an
// editor that copies the caret's line), and its paste put its own copy back, which is undone.
QCoro::Task<> MarkerRoad::readTheFieldsOwnPaste() {
  const FieldsCopy fields = co_await takeTheFieldsCopy();
  const bool undone = co_await undoTheFieldsPaste(fields.pastedContent);
  if (!undone) {
    capture_.caretOffset.reset();
    co_return;
  }
  if (!fields.selection) {
    // It copied no text (nothing a paste would insert, or nothing that could be read).
    if (fields.pastedContent) {
      co_await readWhereUnsure();
    } else {
      capture_.text = text_;
    }
    co_return;
  }
  const SelectionCopy copied = *fields.selection;
  if (mayBeCaretLine(text_.text(), caret_, copied.text)) {
    co_await tellTheLineFromASelection(copied);
  } else {
    co_await keepTheSelection(copied);
  }
}

QCoro::Task<MarkerRoad::FieldsCopy> MarkerRoad::takeTheFieldsCopy() {
  FieldsCopy fields;
  fields.selection = readSelectionCopy();
  fields.pastedContent = holdsContent(field_.clipboard());
  if (!fields.selection && !fields.pastedContent) {
    // An application busy with its paste may not answer in time (LibreOffice, whose clipboard
    // runs on a thread of its own, now and then): its copy, which it pasted, is asked for again.
    Log::write(capture_log::fieldsCopyMissed());
    fields.selection = readSelectionCopy();
    fields.pastedContent = holdsContent(field_.clipboard());
  }
  if (fields.selection) co_await decodeSelection(*fields.selection);
  co_return fields;
}

// The marker goes on the clipboard before the undo: an application whose clipboard runs on a
// thread of its own (LibreOffice) learns that it no longer owns the clipboard while it handles
// the undo, and does not paste its own copy once more, nor leave its clipboard stuck.
QCoro::Task<bool> MarkerRoad::undoTheFieldsPaste(bool pastedContent) {
  bool undone = offerMarker(field_.clipboard());
  if (!undone) field_.noteFailure(CaptureError::Kind::clipboardRefused);
  if (undone && pastedContent) {
    const QString line = capture_log::undoOwnCopy();
    undone = co_await field_.undoPaste(line);
    if (undone) markerOnTheRedo_ = false;
  }
  co_return undone;
}

// The marker replaced the selection, and its undo selected it again: the field's own copy goes in
// at the marker, and the field is left as it was, which a copy checks. (Chromium's rich field now
// and then was left all selected: the selection goes back by keys.)
QCoro::Task<> MarkerRoad::keepTheSelection(SelectionCopy copied) {
  co_await takeTheSelection(copied);
  const QString whole = capture_.text->text();
  const TextRange range = *capture_.selection;
  const bool kept = co_await selectionIsKept(field_, whole, range);
  if (!kept) {
    Log::write(capture_log::selectionNotKept());
    const bool selected = co_await selectByKeys(field_, whole, caret_, range.length);
    if (!selected) {
      capture_.selection.reset();
      field_.noteCaretNotPutBack();
    }
  }
  Log::write(capture_log::markerStoodForSelection());
}

// The copy may have been the caret's line, nothing selected (and the caret may have gone to the
// line's start with it), or a selection of a whole line: a marker shows where the caret is now.
QCoro::Task<> MarkerRoad::tellTheLineFromASelection(SelectionCopy copied) {
  const std::optional<Pasted> third = co_await pasteAnotherMarker(false);
  if (!third) co_return;
  const Marked line = co_await copyMarked(third->paste, third->owners);
  if (!line.usable()) {
    capture_.caretOffset.reset();
    co_return;
  }
  if (line.unmarked && line.unmarked->text() == text_.text()) {
    const qsizetype now = *line.copy.markerAt;
    const QString plain = text_.text();
    const bool back = co_await putCaretBack(field_, plain, now, caret_);
    if (back) {
      capture_.text = text_;
      Log::write(capture_log::copyWasCaretLine());
    } else if (now == caret_) {
      // Not the caret there: the whole line was selected, and the marker stood for it.
      co_await takeTheSelection(copied);
    }
  }
  if (!capture_.text) co_await readWhereUnsure();
}

// Nothing copied before the second paste: the marker went in at the caret once more.
QCoro::Task<> MarkerRoad::compareTheSecondMarker(Pasted pasted) {
  const Marked second = co_await copyMarked(pasted.paste, pasted.owners);
  if (!second.usable()) {
    capture_.caretOffset.reset();
    co_return;
  }
  if (!second.copy.markerAt && second.copy.text && pasted.paste == MarkerPaste::notFetched) {
    const bool takenBack = co_await undoAStalePaste(second.copy);
    if (takenBack) co_return;
  }
  if (!second.copy.markerAt && second.copy.text) {
    const bool pastedBack = co_await selectWhatTheBrowserPastedBack(second.copy);
    if (pastedBack) co_return;
  }
  if (second.unmarked) {
    const QString& before = text_.text();
    const QString& now = second.unmarked->text();
    const qsizetype at = *second.copy.markerAt;
    const qsizetype end = caret_ + insertedAt(before, now, caret_);
    if (now == before) {
      // Nothing was selected: the text is the marked copy; the caret goes back where the first
      // marker found it, where the undo did not leave it.
      capture_.text = text_;
      if (at != caret_) {
        const bool back = co_await putCaretBack(field_, before, at, caret_);
        if (!back) {
          Log::write(capture_log::caretNotBack());
          field_.noteCaretNotPutBack();
        }
      }
    } else if (end > caret_ && at >= caret_ && at <= end) {
      co_await reselectWhatTheUndoDropped(*second.unmarked, at, end);
    }
  }
  if (!capture_.text) co_await readWhereUnsure();
}

// The marker was not fetched, and yet the text grew after the caret: the application pasted a copy
// of its own, not having heard yet that the clipboard is ours (AbiWord under load pasted its
// earlier copy of the whole document). That paste is undone, and a copy checks that the field is
// as the first marker found it, but for the selection the marker stood for, which its undo gave
// back; the caret and that selection then go back by keys. False where the text did not grow so;
// where the check fails the field is read again and the user told.
QCoro::Task<bool> MarkerRoad::undoAStalePaste(const FieldDriver::Copy& second) {
  const QString before = text_.text();
  const QString now = second.text->text();
  if (now.size() <= before.size() || !now.startsWith(QStringView(before).left(caret_))) {
    co_return false;
  }
  Log::write(capture_log::stalePaste());
  const QString line = capture_log::undoStalePaste();
  const bool undone = co_await field_.undoPaste(line);
  if (!undone) {
    field_.noteMarkerMayBeLeft();
    co_return true;
  }
  // The field as the first marker found it, with the selection the marker stood for, if any, given
  // back by its undo.
  const FieldDriver::Copy again = co_await field_.copyAll();
  const QString field = again.text ? again.text->text() : QString();
  const qsizetype selected = again.text ? insertedAt(before, field, caret_) : 0;
  if (!again.text || (field != before && selected == 0)) {
    co_await readWhereUnsure();
    co_return true;
  }
  capture_.text = selected == 0 ? text_ : *again.text;
  // The select all of the check leaves the text selected: the arrow left ends it at the text's
  // start, and the arrows take the caret to where the first marker found it (to the selection's
  // end, which is then selected again), checked there.
  const qsizetype end = caret_ + selected;
  bool back = false;
  if (field_.stillOnTarget()) back = co_await field_.pressArrow(Shortcut::left);
  if (back) back = co_await moveCaret(field_, field, 0, end);
  if (back && selected == 0) back = co_await caretIsAt(field_, before, caret_);
  if (back && selected > 0) {
    const QString characters = field.mid(caret_, selected);
    const auto reselected = co_await selectCopyAgain(field_, field, end, characters);
    if (reselected) capture_.selection = reselected;
    back = reselected.has_value();
    if (!back) capture_.caretOffset = end;
  }
  if (!back) {
    Log::write(capture_log::caretNotBack());
    field_.noteCaretNotPutBack();
  }
  co_return true;
}

// A browser copies on a later turn and its paste inserts what it read last: the field's copy of
// its selection, not the marker, went back in, and the copy left all of it selected. The text is
// that copy; the selection, where the first marker stood, goes back by keys. False where the
// second copy is not the first with something put in at the caret.
QCoro::Task<bool> MarkerRoad::selectWhatTheBrowserPastedBack(const FieldDriver::Copy& second) {
  const QString now = second.text->text();
  const qsizetype added = insertedAt(text_.text(), now, caret_);
  if (added == 0) co_return false;
  capture_.text = second.text;
  const bool selected = co_await selectByKeys(field_, now, caret_, added);
  if (selected) {
    capture_.selection = TextRange{caret_, added};
    Log::write(capture_log::selectionPastedBack());
  }
  co_return true;
}

// The undo of the first marker gave back the selection it replaced without selecting it, the
// caret after it, or, across a paragraph break, at the end of its first paragraph (AbiWord): the
// second marker went in there, at `at` in `now`. The caret goes to the selection's `end`, and its
// characters are selected again with Shift and the arrows and checked by a copy.
QCoro::Task<> MarkerRoad::reselectWhatTheUndoDropped(const AttributedText& now, qsizetype at,
                                                     qsizetype end) {
  capture_.text = now;
  const QString whole = now.text();
  const QString selected = whole.mid(caret_, end - caret_);
  qsizetype from = at;
  if (at != end) {
    const bool moved = co_await moveCaret(field_, whole, at, end);
    if (!moved) {
      capture_.caretOffset.reset();
      co_return;
    }
    from = end;
  }
  const auto reselected = co_await selectCopyAgain(field_, whole, from, selected);
  if (reselected) {
    capture_.selection = reselected;
    Log::write(capture_log::selectionDropped());
  } else {
    capture_.caretOffset = from;
  }
}

// The marked copies did not agree on what the field holds: it is selected and copied once more,
// which leaves its text selected.
QCoro::Task<> MarkerRoad::readWhereUnsure() {
  const FieldDriver::Copy result = co_await field_.copyAll();
  // The caret read may not be the field's: nothing more goes in (the redo step would take its place
  // from that caret), and the user is told.
  unsure_ = true;
  field_.noteCaretNotPutBack();
  capture_.text = result.text;
  capture_.formattingNotRead = result.formattingNotRead;
  capture_.selection.reset();
  if (!capture_.text || !capture_.caretOffset || *capture_.caretOffset > capture_.text->length()) {
    capture_.caretOffset.reset();
  }
  co_await endTheSelectAll(result);
}

// A select all that is the capture's last word leaves the whole text selected, for the user's next
// key to replace: the arrow left ends it at the text's start, and the arrows take the caret to
// where it was read, if it was. Nothing is sent after a copy still to come.
QCoro::Task<> MarkerRoad::endTheSelectAll(const FieldDriver::Copy& copy) {
  if (!copy.sent || copy.late || !field_.stillOnTarget()) co_return;
  const bool ended = co_await field_.pressArrow(Shortcut::left);
  if (ended && capture_.text && capture_.caretOffset) {
    const QString text = capture_.text->text();
    co_await moveCaret(field_, text, 0, *capture_.caretOffset);
  }
}

// The marker's paste, undone, stays on the application's redo stack, and a Redo right after the
// capture would paste it back. The field's own copy of the selection, or of a character beside
// the caret, pasted over it and undone, takes its place there: a Redo then changes no character.
// On an empty line the character is the nearest across the breaks before or after it. The caret
// goes back with the arrows and a selection with Shift and the arrows, each checked by a copy;
// nothing is done where the copy is not those characters, where there is no character but breaks (a
// paragraph break pasted over itself may take the next paragraph's style), and over a selection
// across one (the undo leaves the caret in its first paragraph).
QCoro::Task<> MarkerRoad::replaceTheMarkersRedo() {
  if (!capture_.text || !capture_.caretOffset) co_return;
  const QString text = capture_.text->text();
  const qsizetype caret = *capture_.caretOffset;
  const std::optional<TextRange> selection = capture_.selection;
  KeySender& keys = field_.keys();
  TextRange range{caret, 0};
  qsizetype at = caret;            // where the step is taken when nothing is selected
  Shortcut back = Shortcut::left;  // the arrow that ends a selection made there
  if (selection) {
    range = *selection;
    const QString selected = text.mid(range.location, range.length);
    if (std::ranges::any_of(selected, isBreak)) co_return;
  } else {
    const std::optional<qsizetype> beside = besideACharacter(text, caret);
    if (!beside) co_return;
    at = *beside;
    if (at != caret) {
      const bool moved = co_await moveCaret(field_, text, caret, at);
      if (!moved) co_return;
    }
    const qsizetype next = besides(text, at, 1);
    const qsizetype previous = besides(text, at, -1);
    Shortcut out = Shortcut::selectRight;
    if (next > at && !isBreak(text[at])) {
      range = TextRange{at, next - at};
    } else {
      range = TextRange{previous, at - previous};
      out = Shortcut::selectLeft;
      back = Shortcut::right;
    }
    if (!field_.stillOnTarget()) co_return;
    const bool selected = co_await field_.pressArrow(out);
    if (!selected) co_return;
  }
  const QString characters = text.mid(range.location, range.length);
  Log::write(capture_log::replacingMarkersRedo());
  // Characters are selected: their copy comes, late on a busy desktop.
  std::optional<QString> copied;
  if (field_.stillOnTarget()) copied = co_await field_.copyPlainText(kLateCopyWait);
  const bool theirs = copied && copiesAs(*copied, characters);
  bool pasted = false;
  if (theirs && field_.stillOnTarget()) pasted = co_await sendPaste(keys);
  if (pasted) {
    // The application pastes from its own copy: it is done with it once it has handled the
    // paste (its answers to pings tell; half a second where its window takes none).
    const std::optional<bool> handled = co_await field_.awaitHandled(kPingRounds);
    if (!handled) co_await QCoro::sleepFor(kFetchWait);
    // An application that did not get to the paste may still read the clipboard for it: it is
    // left its copy, and the field holds the same characters.
    if (handled == false) {
      Log::write(capture_log::busyWithItsPaste());
      co_return;
    }
    // Its copy stays on the clipboard for the undo: a GTK application answers pings while its keys
    // wait for a frame to end, and a paste it handles only after them would read the marker from
    // a clipboard of Velto's (AbiWord under load pasted it after the undo). From its own copy it
    // pastes the same characters, and before the undo that comes after it.
    const QString line = capture_log::undoOwnCopy();
    const bool undone = co_await field_.undoPaste(line);
    if (undone) markerOnTheRedo_ = false;
  }
  // AbiWord, busy after its undo, takes arrows sent close together for fewer: the arrows go once
  // the undo is handled, and each once the one before is (FieldDriver::pressArrow).
  if (pasted) co_await field_.awaitHandled(kPingRounds);
  // The undo gives the characters back with the caret after them, AbiWord's with nothing
  // selected, Writer's with them selected. Where they were after the caret the arrow left puts it
  // back (ending a selection there); where they were before it, the arrows off them and back (left,
  // then right) end Writer's selection and leave AbiWord's caret where it is. With nothing pasted
  // the arrow ends the selection made for the copy. A copy checks it; AbiWord, busy with the undo,
  // drops the first arrow after it at times (though it has answered pings), which the check shows.
  // The left arrow off the characters is checked before the right one: after a left arrow AbiWord
  // dropped, the right one went over the paragraph break after the caret, whose copy never came.
  if (!selection) {
    if (pasted && back == Shortcut::right && field_.stillOnTarget()) {
      co_await field_.pressArrow(Shortcut::left);
      co_await caretIsAtOrOneArrowOff(field_, text, range.location);
    }
    if (field_.stillOnTarget()) co_await field_.pressArrow(back);
    bool there = co_await caretIsAtOrOneArrowOff(field_, text, at);
    if (!there && field_.stillOnTarget()) {
      // A busy application may answer the check's copy later than it waits: once it has handled
      // all it was sent, the check is made once more.
      co_await field_.awaitHandled(kPingRounds);
      there = co_await caretIsAt(field_, text, at);
    }
    if (there && at != caret) there = co_await putCaretBack(field_, text, at, caret);
    if (!there) {
      Log::write(capture_log::caretNotBack());
      field_.noteCaretNotPutBack();
    }
    co_return;
  }
  if (markerOnTheRedo_) co_return;  // nothing was pasted: the selection is as it was
  // (Whether it is still selected cannot be asked by a copy: with nothing selected none comes.)
  const qsizetype end = range.location + range.length;
  const auto reselected = co_await selectCopyAgain(field_, text, end, characters);
  bool kept = reselected.has_value();
  if (!kept && field_.stillOnTarget()) {
    // An undo that gave the characters back selected (a Qt editor's, Writer's, a browser's): the
    // arrows shrank that selection and gave it back as they went back, and a copy shows it.
    const std::optional<QString> copied = co_await field_.copyPlainText();
    kept = copied && copiesAs(*copied, characters);
  }
  if (!kept) {
    Log::write(capture_log::selectionNotKept());
    field_.noteCaretNotPutBack();
    capture_.selection.reset();
    capture_.caretOffset = end;
  }
}

// The marker on the clipboard, then the paste. The application must fetch the marker from us
// before the clipboard changes again, or its paste fails (and a Qt application whose paste
// source changed under it crashed); the port reports the application's fetch (not a clipboard
// manager's), and a paste that never comes costs half a second.
//
// With copyFirst a copy goes out just before the paste. Keys are handled in the order they
// come: a field with nothing selected copies nothing and then fetches the marker from us, which
// shows its selection was empty. A field with a selection (or an editor that copies the caret's
// line when nothing is selected) takes the clipboard with the copy and pastes its own copy back.
QCoro::Task<MarkerRoad::MarkerPaste> MarkerRoad::pasteMarker(bool copyFirst) {
  Clipboard& clipboard = field_.clipboard();
  KeySender& keys = field_.keys();
  if (!offerMarker(clipboard)) {
    field_.noteFailure(CaptureError::Kind::clipboardRefused);
    co_return MarkerPaste::notWritten;
  }
  // An application that owned the clipboard pastes from its own copy until it has heard that the
  // marker took its place (AbiWord under load pasted its earlier copy of the whole document): its
  // answer to a ping sent after the take shows it has.
  co_await field_.awaitHandled(1);
  const quint64 owners = clipboard.ownerChanges();
  if (copyFirst) {
    Log::write(capture_log::copyingSelection());
    const bool copied = co_await strokeShortcut(keys, Shortcut::copy, 0ms, 0ms);
    if (!copied) {
      Log::write(capture_log::selectionCopyRefused());
      field_.noteFailure(CaptureError::Kind::keysRefused);
      co_return MarkerPaste::notSent;
    }
    if (!field_.stillOnTarget()) co_return MarkerPaste::notSent;
  }
  const bool pasted = co_await sendPaste(keys);
  if (!pasted) {
    field_.noteFailure(CaptureError::Kind::keysRefused);
    co_return MarkerPaste::notSent;
  }
  const bool fetched = co_await clipboard.awaitFetch(kFetchWait, kPasteAskLimit);
  // The paste may still be reading: the marker stays on offer until it is done.
  if (fetched) co_await clipboard.awaitRequestsEnd(kPasteQuiet, kPasteReadWait);
  const bool fieldCopied = clipboard.ownerChanges() > owners;
  if (fetched) {
    // A browser takes the clipboard with nothing on it for a copy of nothing, after its paste
    // has read the marker.
    const bool copiedSomething = fieldCopied && holdsContent(clipboard);
    co_return copyFirst && !copiedSomething ? MarkerPaste::fetchedNothingSelected
                                            : MarkerPaste::fetched;
  }
  co_return fieldCopied ? MarkerPaste::fieldPastedItsCopy : MarkerPaste::notFetched;
}

// After a marker's paste (`owners`: the clipboard's owners counted before it), the field selected
// and copied with the marker, the marker found and, where the copy showed it, undone.
QCoro::Task<MarkerRoad::Marked> MarkerRoad::copyMarked(MarkerPaste paste, quint64 owners) {
  Marked marked;
  // The marker may be in the field, pasted late by a slow application (LibreOffice's first paste
  // took half a second) when no fetch was seen in time: the copy, which the application makes
  // after its paste, is waited for, late or not.
  marked.copy = co_await field_.copyAll(FieldDriver::CopyFor::markedField);
  const FieldDriver::Copy& copy = marked.copy;
  // A paste later than the wait for its fetch read the marker all the same when the copy shows it;
  // with no copy of the field's but that one, the copy in front of the paste copied nothing.
  if (paste == MarkerPaste::notFetched && copy.showsMarker &&
      field_.clipboard().ownerChanges() == owners + 1) {
    paste = MarkerPaste::fetchedNothingSelected;
  }
  if (copy.text) {
    if (copy.markerAt) {
      Log::write(capture_log::markerFound(*copy.markerAt));
    } else {
      Log::write(capture_log::markerNotFound());
    }
  }
  // Undo only what the field's copy showed there: otherwise the undo would take back the user's
  // own edit (an application may fetch the marker and not paste it, into an empty field say).
  // Only when the copy's keys could not be sent at all is the application's fetch the evidence.
  const bool fetched =
      paste == MarkerPaste::fetched || paste == MarkerPaste::fetchedNothingSelected;
  const bool landed = copy.showsMarker || (!copy.sent && fetched);
  marked.gone = true;
  if (landed) {
    const QString line = capture_log::undoMarker();
    marked.gone = co_await field_.undoPaste(line);
    if (marked.gone) markerOnTheRedo_ = true;
    if (!marked.gone) field_.noteMarkerMayBeLeft();
  } else if (copy.late) {
    Log::write(capture_log::markerLandingUnknown());
    field_.noteMarkerMayBeLeft();
  } else {
    Log::write(capture_log::markerDidNotArrive());
  }
  if (!marked.usable()) co_return marked;
  // The marked copy without its one marker (none after the first); made on the worker, as a text
  // of megabytes takes a while to copy.
  const auto unmark = [text = copy.text, at = copy.markerAt] { return withoutMarker(text, at); };
  marked.unmarked = co_await onWorker(unmark);
  co_return marked;
}

// What the field copied before the marker's paste. Only its bytes are taken here; they are read
// on the worker (decodeSelection).
std::optional<MarkerRoad::SelectionCopy> MarkerRoad::readSelectionCopy() {
  CopiedForms forms = CopiedForms::from(field_.clipboard());
  if (!forms.plain || forms.plain->isEmpty()) return std::nullopt;
  return SelectionCopy{QString(), {}, std::move(forms)};
}

// The selection's copy as the field holds it: formatted where a form agrees with its plain text,
// its paragraph breaks counted as the field's (one line feed, where a browser's plain text has a
// blank line), so that it compares with the marked copy.
QCoro::Task<> MarkerRoad::decodeSelection(SelectionCopy& copy) {
  const CopiedForms forms = copy.forms;
  const auto read = [forms] { return readCopiedText(forms).value_or(AttributedText()); };
  copy.formatted = co_await onWorker(read);
  copy.text = copy.formatted.text();
}

// The text is the marked copy with the field's copy of the selection at the marker, which stood for
// it.
QCoro::Task<> MarkerRoad::takeTheSelection(SelectionCopy copied) {
  capture_.text = co_await withSelection(text_, caret_, copied);
  capture_.selection = TextRange{caret_, capture_.text->length() - text_.length()};
}

// The field's text without the selection the marker stood for, and the field's copy of it put in
// at the marker (formatted, where a form with its characters was on offer).
QCoro::Task<AttributedText> MarkerRoad::withSelection(AttributedText text, qsizetype at,
                                                      SelectionCopy copied) {
  const AttributedText formatted = copied.formatted;
  const auto insert = [text = std::move(text), at, formatted]() mutable {
    text.insert(at, formatted);
    return text;
  };
  AttributedText whole = co_await onWorker(insert);
  co_return whole;
}

}  // namespace velto
