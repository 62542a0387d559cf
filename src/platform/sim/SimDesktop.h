#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "core/AttributedText.h"
#include "platform/AccessibilityBus.h"
#include "platform/EventWaits.h"
#include "platform/FocusProbe.h"
#include "platform/KeySender.h"
#include "platform/PermissionProbe.h"

namespace velto {

class MemoryClipboard;

// One application window of the simulated desktop with one text field. The field obeys the
// editing shortcuts as a real one does: paste at the caret (replacing a selection), select all,
// copy the selection in the formats it offers, undo the last change.
struct SimTextField {
  quint64 window = 0;
  qint64 pid = 0;
  QString windowClass;
  QString windowInstance;
  bool ownWindow = false;  // one of Velto's own windows
  bool dialog = false;     // a dialog's window (FocusedElement::dialog)
  // The toolkit its application names on the bus, where it is there (AccessibilityBus::toolkitOf).
  std::optional<QString> toolkit;
  bool windowOpen = true;
  bool processRunning = true;
  QRect geometry{100, 100, 800, 600};  // where the window is on the desktop

  AttributedText text;
  qsizetype caret = 0;
  std::optional<TextRange> selection;
  std::optional<QString> role = QStringLiteral("text");
  bool reportsCaret = true;  // whether the focus probe can tell the caret

  // What a copy offers, in order: "text/rtf", "text/html", "text/plain"; "text/rtf;broken"
  // for RTF that no reader can read (offered as "text/rtf"); "text/rtf;wrong" for RTF that moves
  // a space around an emoji, as a word processor writes it; "text/rtf;closed" for RTF that ends
  // with a paragraph break the plain text does not have, as AbiWord writes it;
  // "text/plain;paragraphs" for plain text with a blank line between paragraphs, as a browser
  // writes its <p> paragraphs (offered as "text/plain").
  QStringList copyFormats{QStringLiteral("text/html"), QStringLiteral("text/plain")};
  // The HTML a copy offers, made from what it copies, in place of the field's own (an
  // application whose HTML is huge or deeply nested).
  std::function<QByteArray(const AttributedText& copied)> copiedHtml;
  // Its undo joins an insertion of one character to the one before it when they meet, as a
  // typed word is undone at once (GtkSourceView's grouping): a space joins only a space, a line
  // break nothing, and an insertion of more characters (a paste) is never joined.
  bool joinsOneCharacterInserts = false;
  // A copy with nothing selected copies the caret's line, as code editors do.
  bool copiesLineWithoutSelection = false;
  // Such a copy also takes the caret to the line's start, and a paste of it goes in at the start
  // of the caret's line (above it), the caret staying at the start of the line it was on, as
  // KWrite does; its undo then leaves the caret at the line's start too.
  bool lineCopyGoesToLineStart = false;
  // Its undo brings the text back with nothing selected and the caret at the end of what came
  // back, or of its first paragraph where it holds a paragraph break, as AbiWord's does (an
  // undone paste over a selection leaves the caret after it).
  bool undoDropsSelection = false;
  std::set<Shortcut> ignoredShortcuts;
  std::chrono::milliseconds pasteDelay{0};  // a paste that lands late
  // A paste from another application's clipboard that asks it for a format it takes every 40 ms
  // for this long before it reads one, and handles the keys that come meanwhile as they come,
  // inside the paste (AbiWord's runs its event loop while it waits for each answer): a copy sent
  // then takes the clipboard, and the paste reads that copy.
  std::chrono::milliseconds pasteAsksFor{0};
  // A paste right after the undo of a paste of its own copy inserts that copy once more, in place
  // of what the clipboard offers, and fetches nothing: an application whose clipboard runs on a
  // thread of its own and has not yet heard that another owns the clipboard now (LibreOffice, now
  // and then).
  bool pastesItsCopyAgainAfterItsUndo = false;
  // The `staleAtPaste`-th paste from now inserts this, an earlier copy of its own, in place of
  // what the clipboard offers, and fetches nothing: an application that has not yet heard that
  // another owns the clipboard (AbiWord under load).
  std::optional<AttributedText> staleCopy;
  int staleAtPaste = 0;
  std::chrono::milliseconds copyDelay{0};  // a copy that takes the clipboard late
  // Its window answers pings only once such a copy has come, as a GTK editor's does (a browser
  // answers them while its page still copies).
  bool answersPingsAfterItsCopy = false;
  // The key that comes right after its undo of a paste of its own copy is dropped, as AbiWord
  // drops an edit that comes while its undo is still to run (it has answered pings before).
  bool dropsTheKeyAfterUndoingItsOwnPaste = false;
  // A copy of nothing still takes the clipboard, with nothing on it (a dialog's list does).
  bool emptyCopyTakesClipboard = false;
  // After each move with Shift the application takes PRIMARY with the selection's text, when
  // something is selected (with nothing selected it leaves PRIMARY alone), as KWrite does.
  bool takesPrimaryOnShiftMoves = false;
  // How long after the move it takes PRIMARY (a busy editor): its answer to a ping comes after.
  std::chrono::milliseconds primaryDelay{0};
  // Its window answers pings (FocusProbe::awaitHandled) once what its keys began is done.
  bool answersPings = true;
  // Or at once, before a paste still to land (a GTK application answers them while its keys wait
  // for a frame to end).
  bool answersPingsBeforeItsPaste = false;
  // A paste that reads the clipboard again this long after its first fetch, as a browser's does,
  // and inserts what it read then (nothing, when the clipboard no longer holds it). Keys that
  // arrive while a paste is still to land or reading wait for it, as an application handles its
  // keys in order.
  std::chrono::milliseconds pasteReadsFor{0};
  // A paste fetches the clipboard and inserts nothing, as a read-only field does.
  bool readOnly = false;

  // The field is exposed on the accessibility bus (its text, caret and selection); a browser's
  // plain text field says so.
  bool exposed = false;
  bool plainTextField = false;
  // A browser's rich field: the bus shows an empty one as a line break.
  bool webRichField = false;
  // A rich field the bus rebuilds from its blocks (Firefox's).
  bool blocksOnBus = false;
  // What the bus's next reads show before the field itself, one a read: a tree that has not
  // caught up with the field yet.
  QList<AccessibleFieldState> staleBusReads;
  // How many of the bus's next selects it refuses (a tree that lags behind the field); -1: all.
  int refusedBusSelects = 0;
  // The bus shows the window's focus on this control, not on a text field (a dialog's button
  // or list): what it is ("push button").
  std::optional<QString> busControl;

  QList<Shortcut> received;  // every shortcut that reached the field, ignored ones included
};

// A desktop for headless tests: windows with text fields, the keyboard focus, and the shortcuts
// Velto sends, over an in-memory clipboard.
//
// A key's effect comes at once: a paste changes the field, a copy the clipboard. The event that
// reports it to Velto may come late or never (setEventDelay): a paste's fetch from the clipboard
// (Clipboard::awaitFetch) and a copy's new clipboard owner (Clipboard::awaitOwnerChange). An
// activation itself may come late or never (setActivationDelay).
class SimDesktop final : public KeySender,
                         public FocusProbe,
                         public PermissionProbe,
                         public AccessibilityBus {
 public:
  explicit SimDesktop(MemoryClipboard& clipboard);
  ~SimDesktop() override;

  // Opens a window whose field holds the text with the caret at the offset, and focuses it.
  SimTextField& open(const QString& windowClass, const AttributedText& text = {},
                     qsizetype caret = 0);
  // Types the text into the field at the caret, a character at a time, as a hand does.
  void type(SimTextField& field, const QString& text);
  // The user's Redo in the field: the change its last undo took back is made again (any other
  // change since leaves nothing to redo).
  void redo(SimTextField& field);
  // Gives the keyboard focus to the field's window; nullptr leaves nothing focused.
  void focus(SimTextField* field);
  SimTextField* focused() const { return focused_; }

  // How long after a paste or a copy the desktop reports it: zero (the default) at once, nothing
  // never. A fetch reported late is dropped when the clipboard has changed meanwhile.
  void setEventDelay(std::optional<std::chrono::milliseconds> delay) { eventDelay_ = delay; }
  // How long after activate() the window becomes the active one: zero (the default) at once,
  // nothing never (activate() still says it asked).
  void setActivationDelay(std::optional<std::chrono::milliseconds> delay) {
    activationDelay_ = delay;
  }

  bool accessibilityGranted = true;
  bool screenRecordingGranted = true;
  // How often either permission was asked about.
  int permissionQuestions = 0;

  // The occurrence-th press of the shortcut from now (1: the next) cannot be made: press()
  // gives false and nothing reaches any field, as when XTest cannot make a key.
  void failPress(Shortcut shortcut, int occurrence = 1);

  // KeySender
  QCoro::Task<Result<>> press(Shortcut shortcut) override;
  bool release(Shortcut shortcut) override;

  // FocusProbe
  std::optional<FocusedElement> focusedElement() override;
  std::optional<qint64> processOf(quint64 window) override;
  std::optional<QRect> geometryOf(quint64 window) override;
  bool isRunning(qint64 pid) override;
  bool activate(quint64 window) override;
  QCoro::Task<bool> awaitActive(quint64 window, std::chrono::milliseconds timeout) override;
  QCoro::Task<std::optional<bool>> awaitHandled(quint64 window, int rounds,
                                                std::chrono::milliseconds timeout) override;
  bool isOwnWindow(quint64 window) override;

  // PermissionProbe
  bool isAccessibilityGranted() override {
    ++permissionQuestions;
    return accessibilityGranted;
  }
  bool isScreenRecordingGranted() override {
    ++permissionQuestions;
    return screenRecordingGranted;
  }

  // AccessibilityBus: the fields marked exposed, while the bus answers.
  QCoro::Task<std::optional<bool>> isEnabled() override;
  QCoro::Task<bool> enable() override;
  QCoro::Task<std::optional<AccessibleField>> focusedField(qint64 pid) override;
  QCoro::Task<std::optional<QString>> focusedControl(qint64 pid) override;
  QCoro::Task<std::optional<QString>> toolkitOf(qint64 pid) override;
  QCoro::Task<std::optional<AccessibleFieldState>> read(AccessibleField field) override;
  QCoro::Task<bool> select(AccessibleField field, qsizetype caret,
                           std::optional<TextRange> selection) override;
  std::optional<bool> busEnabled = false;  // nothing: no accessibility bus answers
  bool busRefusesEnable = false;

  QList<quint64> activations;  // windows activate() was asked for
  // When set, activation leaves the focus with this field instead, as a window manager that
  // refuses to hand over the focus does.
  SimTextField* focusStaysWith = nullptr;

 private:
  SimTextField* find(quint64 window) const;
  bool takeFailure(Shortcut shortcut);
  void paste(SimTextField& field);
  void askFormats(SimTextField& field, std::chrono::milliseconds left);
  void insert(SimTextField& field, const AttributedText& pasted);
  void insertPasted(SimTextField& field, const AttributedText& pasted);
  void copy(SimTextField& field);
  void extendSelection(SimTextField& field, int direction);
  void moveCaret(SimTextField& field, int direction);
  void selectToEdge(SimTextField& field, qsizetype edge);
  void selectionToPrimary(SimTextField& field);
  // What a shortcut does to the field, once the field handles it.
  void handle(SimTextField& field, Shortcut shortcut);
  // The keys that waited for a paste, handled once it has landed.
  void pasteLanded(SimTextField& field);
  // Runs now, after the delay or never.
  void later(std::optional<std::chrono::milliseconds> delay, const std::function<void()>& run);

  MemoryClipboard& clipboard_;
  std::optional<std::chrono::milliseconds> eventDelay_{std::chrono::milliseconds(0)};
  std::optional<std::chrono::milliseconds> activationDelay_{std::chrono::milliseconds(0)};
  EventWaits activeWaits_;
  EventWaits handledWaits_;
  std::map<SimTextField*, int> primaryToTake_;  // takes of PRIMARY still to come
  std::map<SimTextField*, int> copiesToCome_;   // copies of a copyDelay still to come
  QObject timers_;                              // what runs later dies with the desktop
  std::list<std::unique_ptr<SimTextField>> fields_;
  SimTextField* focused_ = nullptr;
  quint64 nextWindow_ = 0x1000;

  struct Failure {
    Shortcut shortcut;
    int pressesBefore;  // presses of the shortcut that still go through first
  };
  QList<Failure> failures_;

  struct Snapshot {
    AttributedText text;
    qsizetype caret;
    std::optional<TextRange> selection;
  };
  std::map<SimTextField*, QList<Snapshot>> undo_;
  std::map<SimTextField*, QList<Snapshot>> redo_;  // what the undos took back, the last last
  // The last insertion of one character, which the next may join: where it ended, and what it was.
  struct Joinable {
    qsizetype end;
    QChar character;
  };
  std::map<SimTextField*, std::optional<Joinable>> joinable_;
  // What each field copied last, and whether that was its caret's line.
  struct OwnCopy {
    AttributedText text;
    bool line = false;
  };
  std::map<SimTextField*, OwnCopy> lastCopy_;
  // The fields whose last change was a paste of their own copy, and those that undid one last.
  std::set<SimTextField*> pastedOwnCopy_;
  std::set<SimTextField*> undidOwnPaste_;
  // The fields that drop the next key (dropsTheKeyAfterUndoingItsOwnPaste).
  std::set<SimTextField*> droppingNextKey_;
  // The fields whose paste has not landed yet, with the keys that came meanwhile.
  std::map<SimTextField*, QList<Shortcut>> waitingForPaste_;
};

}  // namespace velto
