#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

#include "capture/CaptureError.h"
#include "core/AttributedText.h"
#include "core/Result.h"
#include "platform/Clipboard.h"
#include "platform/FocusProbe.h"
#include "platform/KeySender.h"

namespace velto {

class AccessibilityBus;
class FocusProbe;

// Reads the whole content of the focused text field of another application, with its
// formatting, the caret position and the selection.
//
// Where the application exposes the field on the desktop's accessibility bus, the text, caret and
// selection are read there and nothing is typed into the field: the formatting comes from a
// select all and copy (not for a browser's plain text field), after which the caret and the
// selection are put back through the bus and checked.
//
// Elsewhere it drives the field as a user would: paste a marker at the caret, select all and
// copy, find the marker, undo the paste (only when the copy showed the marker in the field).
// With nothing selected (a copy just before the paste shows it) the marked copy without the
// marker is the text; with a selection, the field's own copy of it stands in for the marker.
// The user's clipboard is saved first and put back on every path, also over a copy of the field's
// that comes late. A key that cannot be sent ends the capture, after the undo of a marker that
// landed. Each step waits for the desktop's event that shows it done, within an upper bound, on
// the event loop: Velto may own the clipboard meanwhile and must answer the paste requests.
class AccessibilityManager {
 public:
  struct Capture {
    std::optional<AttributedText> text;
    std::optional<qsizetype> caretOffset;  // UTF-16 units in front of the caret
    std::optional<TextRange> selection;    // the field's selection, when it had one
    // The field's copy offered formatting (RTF or HTML) that could not be read: the text is its
    // plain text, and a write-back replaces that formatting with none.
    bool formattingNotRead = false;
  };

  // The caret marker pasted into the field. Two characters: an editor's undo may join a paste of
  // one character to the word typed before it (so that one undo would take back both), never a
  // longer one.
  static constexpr QStringView kMarker = u"\u25CA\u25CA";

  // Without a bus every field is read with the marker.
  AccessibilityManager(Clipboard& clipboard, KeySender& keys, FocusProbe& focus,
                       QStringList excludedWindowClasses, AccessibilityBus* bus = nullptr);

  QCoro::Task<std::optional<AttributedText>> getNSAttributedStringAll();
  QCoro::Task<Capture> getNSAttributedStringAllWithCursor();
  // The same capture of one window, for a caller that holds the desktop guard: before every
  // shortcut the window must still be the active one, or the capture stops (a window that took
  // over after the marker was pasted is sent back once, so the marker can be undone) and fails
  // with CaptureError::windowChanged.
  QCoro::Task<Result<Capture>> captureWindow(quint64 window);

 private:
  struct Copy {
    bool sent = false;  // the keys of select all and copy went out
    std::optional<AttributedText> text;
    std::optional<qsizetype> markerAt;  // around the marker: where the text holds it first
    bool showsMarker = false;           // some form of the copy shows the marker
    bool rich = false;                  // a rich form (RTF, HTML) was on offer
    bool formattingNotRead = false;     // but the text is the plain text's
    bool late = false;                  // the copy did not arrive in time and may still come
  };

  // How the marker's paste went.
  enum class MarkerPaste {
    notWritten,              // the clipboard refused the marker
    notSent,                 // a key could not be sent, or the window changed
    fetchedNothingSelected,  // fetched right after a copy that copied nothing
    fetched,
    notFetched,          // no fetch in time: the copy that follows tells whether it landed
    fieldPastedItsCopy,  // the copy took the clipboard, so the paste put the field's copy back
  };

  // The text forms of a copy, their bytes taken off the clipboard as the copy comes; what they
  // say is read after the clipboard is put back, off the GUI thread (the plain text too).
  struct CopiedForms {
    std::optional<QByteArray> plain;  // UTF-8
    std::optional<QByteArray> rtf;
    std::optional<QByteArray> html;
  };

  // What the field copied when it had a selection.
  struct SelectionCopy {
    QString text;              // as the field holds it; empty until decodeSelection()
    AttributedText formatted;  // the same, with its formatting
    CopiedForms forms;
  };

  bool focusIsDrivable();
  bool stillOnTarget();
  void noteFailure(CaptureError::Kind kind);
  QCoro::Task<bool> backOnTarget();
  void logResult(const Capture& capture);
  QCoro::Task<Capture> captureField();
  QCoro::Task<std::optional<Capture>> captureThroughBus();
  QCoro::Task<Capture> captureAroundMarker();
  void keepRestored(const ClipboardContents& user,
                    std::chrono::milliseconds watch = std::chrono::milliseconds(0));
  // Around the marker, copies that follow the first within a moment are waited for (a browser's
  // earlier copy may land first) and every form is looked at for the marker; the copy of the field
  // with the marker is waited for past its usual time, since only it tells whether the marker is
  // to be taken back; a copy for the formatting of a field the bus showed is read as it comes.
  enum class CopyFor { marker, markedField, formatting };
  QCoro::Task<Copy> copyAll(CopyFor purpose = CopyFor::marker);
  QCoro::Task<MarkerPaste> pasteMarker(bool copyFirst);
  QCoro::Task<bool> undoPaste(QString line);
  CopiedForms readCopiedForms() const;
  // On a worker thread. `formattingNotRead`, when given, tells whether a rich form was on offer
  // and the plain text was read instead.
  static std::optional<AttributedText> readCopiedText(const CopiedForms& forms,
                                                      bool* formattingNotRead = nullptr);
  std::optional<SelectionCopy> readSelectionCopy();
  // Its text as the field holds it, read on a worker thread.
  static QCoro::Task<> decodeSelection(SelectionCopy& copy);
  static bool mayBeCaretLine(const QString& text, qsizetype at, const QString& copied);
  QCoro::Task<std::optional<TextRange>> selectCopyAgain(QString text, qsizetype at, QString copied);

  // A marker pasted, the field copied with it, and the marker undone where the copy showed it.
  struct Marked {
    Copy copy;
    std::optional<AttributedText> unmarked;  // the copy without its one marker
    bool gone = false;                       // the marker is not in the field
    // The field may be driven on: the copy came, and no marker of ours is left in it.
    bool usable() const { return copy.sent && !copy.late && gone; }
  };
  QCoro::Task<Marked> copyMarked(MarkerPaste paste, quint64 owners);
  QCoro::Task<bool> caretIsAt(QString text, qsizetype at);
  QCoro::Task<bool> putCaretBack(QString text, qsizetype from, qsizetype to);
  QCoro::Task<bool> selectByKeys(QString text, qsizetype start, qsizetype length);
  QCoro::Task<bool> selectionIsKept(QString text, TextRange range);
  QCoro::Task<> readWhereUnsure(Capture& capture);
  static QCoro::Task<AttributedText> withSelection(AttributedText text, qsizetype at,
                                                   SelectionCopy copied);

  Clipboard& clipboard_;
  KeySender& keys_;
  FocusProbe& focus_;
  QStringList excludedWindowClasses_;
  AccessibilityBus* bus_;
  std::optional<quint64> target_;  // while captureWindow() runs
  bool targetLost_ = false;
  std::optional<CaptureError::Kind> failure_;  // the first step that failed
  // The clipboard owners counted before the first copy that missed its wait, if one did.
  std::optional<quint64> lateCopyOwners_;
  // The copies sent since, the first late one among them: each takes the clipboard when it comes.
  int copiesSinceLate_ = 0;
  // The fields on the bus (service and object) whose copy offered no rich form: a plain text
  // editor's field, never copied again for formatting it does not have.
  QSet<QString> plainFields_;
};

}  // namespace velto
