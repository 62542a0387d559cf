#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>
#include <utility>

#include "capture/CaptureError.h"
#include "capture/CaptureTimings.h"
#include "capture/ClipboardKeeper.h"
#include "capture/CopiedForms.h"
#include "core/AttributedText.h"
#include "platform/KeySender.h"

namespace velto {

class Clipboard;
class FocusProbe;

// Drives the focused field of another application as a user would, for both roads of the
// capture: select all and copy, undo, all sent to the one window the capture is for, and the
// user's clipboard kept meanwhile. Remembers the first step that failed and whether another
// window took over.
class FieldDriver {
 public:
  struct Copy {
    bool sent = false;  // the keys of select all and copy went out
    std::optional<AttributedText> text;
    std::optional<qsizetype> markerAt;  // around the marker: where the text holds it first
    bool showsMarker = false;           // some form of the copy shows the marker
    bool rich = false;                  // a rich form (RTF, HTML) was on offer
    bool formattingNotRead = false;     // but the text is the plain text's
    bool late = false;                  // the copy did not arrive in time and may still come
  };

  // Around the marker, copies that follow the first within a moment are waited for (a browser's
  // earlier copy may land first) and every form is looked at for the marker; the copy of the field
  // with the marker is waited for past its usual time, since only it tells whether the marker is
  // to be taken back; a copy for the formatting of a field the bus showed is read as it comes.
  // A part of the field copied on the road with no edit is read as it comes after a burst, with
  // no marker looked for.
  enum class CopyFor { marker, markedField, formatting, part };

  // A copy's text as the field holds it (formatted where a form agrees with its plain text).
  struct CopiedText {
    std::optional<AttributedText> text;
    bool formattingNotRead = false;
  };

  FieldDriver(Clipboard& clipboard, KeySender& keys, FocusProbe& focus);

  Clipboard& clipboard() { return clipboard_; }
  KeySender& keys() { return keys_; }
  FocusProbe& focus() { return focus_; }

  // Every shortcut from now goes to `window` alone (nothing: to whatever has the focus); forgets
  // the failures of an earlier capture.
  void begin(std::optional<quint64> window);
  void end() { target_.reset(); }
  bool targetLost() const { return targetLost_; }
  std::optional<CaptureError::Kind> failure() const { return failure_; }
  void noteFailure(CaptureError::Kind kind);
  // Once the focused window's application has answered `rounds` pings (within kHandledWait): it
  // has handled what was sent before. False when it did not answer in time; nothing when it takes
  // no pings or nothing has the focus.
  QCoro::Task<std::optional<bool>> awaitHandled(int rounds);
  // An arrow, with Shift or not, to the target; the next key goes once the application has
  // answered kPingRounds pings (kArrowGap later where its window takes none): AbiWord, busy with
  // one arrow, drops the next (a Shift+Left 20 ms after a Left, on a busy machine). False where
  // the key could not be sent.
  QCoro::Task<bool> pressArrow(Shortcut arrow);
  // A step could not put the field's caret or selection back; taken (and forgotten) by the
  // capture, which tells the user.
  void noteCaretNotPutBack() { caretNotPutBack_ = true; }
  bool takeCaretNotPutBack() { return std::exchange(caretNotPutBack_, false); }
  // A marker's paste may still land, or could not be undone: no copy showed it gone.
  void noteMarkerMayBeLeft() { markerMayBeLeft_ = true; }
  bool takeMarkerMayBeLeft() { return std::exchange(markerMayBeLeft_, false); }

  // Whether the target is still the active window; once not, never again in this capture.
  bool stillOnTarget();
  // With the marker in the field, a window that took over is sent back once: the undo must reach
  // the field the marker went into.
  QCoro::Task<bool> backOnTarget();

  // Puts the clipboard back once the field's copy has come: as it was before the copy, or, after
  // putBackAfterCopies(), as `user` (the marker the copy replaced has served its paste).
  QCoro::Task<Copy> copyAll(CopyFor purpose = CopyFor::marker);
  // Until called again with nothing (or the next capture), the user's clipboard goes back after
  // each copy: a working copy of Velto's stays on the clipboard no longer than its paste needs.
  void putBackAfterCopies(std::optional<ClipboardContents> user) { afterCopies_ = std::move(user); }
  // Left undone, a paste of ours stays in the user's text; `line` is logged first.
  QCoro::Task<bool> undoPaste(QString line);
  // Waits for the copy that follows `owners` (the clipboard's owner changes counted before its
  // key); false where it did not come in time.
  QCoro::Task<bool> awaitCopy(quint64 owners, CopyFor purpose);
  // As awaitCopy() for a part, from an application whose answers to pings come after its copy:
  // once it has answered kPingRounds of them, its copy has come or none will (it copied nothing),
  // and no copy of an earlier key is still to land. Where its window takes no pings or it does
  // not answer within kHandledWait, the copy is waited for as awaitCopy() waits.
  QCoro::Task<bool> awaitCopyOrHandled(quint64 owners);
  // Reads a copy's forms on the worker, off the GUI thread.
  static QCoro::Task<CopiedText> readCopy(CopiedForms forms);
  // Sends the copy shortcut and reads the plain text it copied; nothing when no copy came within
  // `wait` (a copy of nothing is known by none coming; a copy of a selection made just before
  // always comes, and is given longer on a busy desktop).
  QCoro::Task<std::optional<QString>> copyPlainText(
      std::chrono::milliseconds wait = capture::kCopyWait);

  void keepRestored(const ClipboardContents& user,
                    std::chrono::milliseconds watch = std::chrono::milliseconds(0));

 private:
  // Sends a shortcut of copyAll() to the target, `step` logged first; false where the target is
  // gone or the key could not be sent (logged as `refused`).
  QCoro::Task<bool> sendStep(QString step, Shortcut shortcut, QString refused);

  Clipboard& clipboard_;
  KeySender& keys_;
  FocusProbe& focus_;
  ClipboardKeeper keeper_;
  std::optional<quint64> target_;  // while captureWindow() runs
  bool targetLost_ = false;
  std::optional<CaptureError::Kind> failure_;  // the first step that failed
  bool caretNotPutBack_ = false;
  bool markerMayBeLeft_ = false;
  std::optional<ClipboardContents> afterCopies_;  // put back after each copy in this capture
};

}  // namespace velto
