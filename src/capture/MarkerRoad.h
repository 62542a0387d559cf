#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

#include "capture/Capture.h"
#include "capture/CopiedForms.h"
#include "capture/FieldDriver.h"

namespace velto {

// One capture of a field the bus does not show, driven as a user would: paste a marker at the
// caret, select all and copy, find the marker, undo the paste (only when the copy showed the
// marker in the field). With nothing selected (a copy just before a second paste shows it) the
// marked copy without the marker is the text; with a selection, the field's own copy of it stands
// in for the marker. The user's clipboard is saved first and put back on every path.
//
// The road is a line of named steps, each holding the quirks of the applications it meets;
// readAroundTheMarkers() shows their order.
class MarkerRoad {
 public:
  // With `replaceTheMarkersRedo`, the marker's undone paste is not left on the application's redo
  // stack (replaceTheMarkersRedo() below).
  MarkerRoad(FieldDriver& field, bool replaceTheMarkersRedo);
  QCoro::Task<Capture> run();

 private:
  // How the marker's paste went.
  enum class MarkerPaste {
    notWritten,              // the clipboard refused the marker
    notSent,                 // a key could not be sent, or the window changed
    fetchedNothingSelected,  // fetched right after a copy that copied nothing
    fetched,
    notFetched,          // no fetch in time: the copy that follows tells whether it landed
    fieldPastedItsCopy,  // the copy took the clipboard, so the paste put the field's copy back
  };

  // A marker pasted, the field copied with it, and the marker undone where the copy showed it.
  struct Marked {
    FieldDriver::Copy copy;
    std::optional<AttributedText> unmarked;  // the copy without its one marker
    bool gone = false;                       // the marker is not in the field
    // The field may be driven on: the copy came, and no marker of ours is left in it.
    bool usable() const { return copy.sent && !copy.late && gone; }
  };

  // What the field copied when it had a selection.
  struct SelectionCopy {
    QString text;              // as the field holds it; empty until decodeSelection()
    AttributedText formatted;  // the same, with its formatting
    CopiedForms forms;
  };

  // What the field put on the clipboard with the copy in front of the marker's paste.
  struct FieldsCopy {
    std::optional<SelectionCopy> selection;  // its text, when it copied any
    bool pastedContent = false;              // what its paste put back holds anything
  };

  // A marker's paste, and the clipboard's owners counted before it.
  struct Pasted {
    MarkerPaste paste;
    quint64 owners;
  };

  // The steps, in the order readAroundTheMarkers() takes them.
  QCoro::Task<> readAroundTheMarkers();
  QCoro::Task<bool> markTheCaret();
  QCoro::Task<> readTheFieldsOwnPaste();
  QCoro::Task<FieldsCopy> takeTheFieldsCopy();
  QCoro::Task<bool> undoTheFieldsPaste(bool pastedContent);
  QCoro::Task<> keepTheSelection(SelectionCopy copied);
  QCoro::Task<> tellTheLineFromASelection(SelectionCopy copied);
  QCoro::Task<> compareTheSecondMarker(Pasted second);
  QCoro::Task<bool> undoAStalePaste(const FieldDriver::Copy& second);
  QCoro::Task<bool> selectWhatTheBrowserPastedBack(const FieldDriver::Copy& second);
  QCoro::Task<> reselectWhatTheUndoDropped(const AttributedText& now, qsizetype at, qsizetype end);
  QCoro::Task<> readWhereUnsure();
  QCoro::Task<> endTheSelectAll(const FieldDriver::Copy& copy);
  // After them, run() takes the redo step where it was asked for and the marker's paste is still
  // on the application's redo stack.
  QCoro::Task<> replaceTheMarkersRedo();

  // The moves every step makes.
  QCoro::Task<std::optional<Pasted>> pasteAnotherMarker(bool copyFirst);
  QCoro::Task<MarkerPaste> pasteMarker(bool copyFirst);
  QCoro::Task<Marked> copyMarked(MarkerPaste paste, quint64 owners);
  std::optional<SelectionCopy> readSelectionCopy();
  QCoro::Task<> takeTheSelection(SelectionCopy copied);
  static QCoro::Task<> decodeSelection(SelectionCopy& copy);
  static QCoro::Task<AttributedText> withSelection(AttributedText text, qsizetype at,
                                                   SelectionCopy copied);

  FieldDriver& field_;
  const bool replaceTheMarkersRedo_;
  // The last paste the road undid was a marker's (not the field's own copy), which the
  // application's Redo would paste back.
  bool markerOnTheRedo_ = false;
  bool unsure_ = false;  // the text was read by a last select all, its caret a guess
  Capture capture_;
  ClipboardContents user_;
  // The user's clipboard is put back at the end (not when it was never changed).
  bool putUserBack_ = true;
  // How long it is then watched for a copy that still comes.
  std::chrono::milliseconds watch_{0};
  // The field's text and caret, from the first marked copy.
  AttributedText text_;
  qsizetype caret_ = 0;
};

}  // namespace velto
