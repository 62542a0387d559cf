#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

#include "platform/FocusProbe.h"

namespace velto {

class FieldDriver;

// Putting the field's caret and selection back with the arrows, each checked by a copy. Never
// past kReselectLimit presses; every press only while the target is still the active window, and
// once the application has handled the one before (FieldDriver::pressArrow) unless said otherwise.

// Whether the field's caret is at `at` in `text` with nothing selected: the character beside it
// is selected with Shift and an arrow and copied, and the arrow goes back (which also gives back a
// selection the arrow changed).
QCoro::Task<bool> caretIsAt(FieldDriver& field, QString text, qsizetype at);

// caretIsAt, where the caret was just put at `at` by an arrow after an undo: where the check's copy
// shows it one arrow before or past `at`, that arrow is pressed once more and the caret checked
// again. AbiWord, busy with an undo, drops the key that comes next (though it has answered pings
// after the undo), and the caret stays where the undo left it.
QCoro::Task<bool> caretIsAtOrOneArrowOff(FieldDriver& field, QString text, qsizetype at);

// The caret moved from `from` to `to` in `text` with the arrows, one press a character (a
// paragraph break is one); false where a press could not be sent.
QCoro::Task<bool> moveCaret(FieldDriver& field, QString text, qsizetype from, qsizetype to);

// An editor that copies the caret's line when nothing is selected takes its caret to the line's
// start as it copies (KWrite), and its paste and undo of that line leave it there: the caret goes
// back from `from` to `to` with the arrows (one press a character) and is checked there.
QCoro::Task<bool> putCaretBack(FieldDriver& field, QString text, qsizetype from, qsizetype to);

// From the field's text all selected, the range is selected with the arrows (the arrow left ends
// the selection at its start) and checked by a copy.
QCoro::Task<bool> selectByKeys(FieldDriver& field, QString text, qsizetype start, qsizetype length);

// Whether the field has the range of its text selected: a copy of the selection shows it. Where
// it shows the whole text instead, false; where no copy comes, true (nothing tells otherwise).
QCoro::Task<bool> selectionIsKept(FieldDriver& field, QString text, TextRange range);

// An editor whose undo of its paste over the selection left the caret at one end of it, nothing
// selected (AbiWord): after the marker's undo the field holds `text` with the caret at `at`, and
// the field's copy beside it. The copy's characters are selected again with Shift and the arrows
// and copied: the range when that copy is the field's copy, which leaves the field as the user
// left it. Else the marker stood for the selection after all (its undo selected it again, and the
// text beside it is the same): the arrows go back the other way, which gives back the selection
// they changed, and nothing is returned. Where the copy shows the characters nearest `at` alone
// (the first presses dropped, as AbiWord does right after an undo), the presses still missing go
// and the selection is copied again. With `paced` false the presses go at once, for an editor
// that takes every key as it comes.
QCoro::Task<std::optional<TextRange>> selectCopyAgain(FieldDriver& field, QString text,
                                                      qsizetype at, QString copied,
                                                      bool paced = true);

}  // namespace velto
