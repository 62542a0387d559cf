#pragma once

#include <QCoroTask>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "platform/FocusProbe.h"

namespace velto {

// A text field that another application exposes on the desktop's accessibility bus.
struct AccessibleField {
  QString service;  // the application's name on the bus
  QString path;     // the field's object
  // The field holds plain text only (a browser's text area or input): its text is all there is.
  bool plainText = false;
  // A browser's rich field (any other editable element): the bus shows its paragraphs as
  // objects of their own and an empty one as a line break, so its text is not the field's.
  bool webRich = false;
  // A rich field whose blocks the bus shows one by one, each with its part of the caret and
  // selection (Firefox's): its text is rebuilt from them, and a caret or a selection within one
  // block is put back there. Other browsers' rich fields are not read on the bus.
  bool blocksOnBus = false;
  bool editable = true;  // false: a read-only field, which shows text but takes none
  bool operator==(const AccessibleField&) const = default;
};

// What an exposed field shows: its whole text, the caret, and the selection when there is one.
// Offsets are UTF-16 units of the text, as everywhere in Velto.
struct AccessibleFieldState {
  QString text;
  qsizetype caret = 0;
  std::optional<TextRange> selection;  // never empty
  bool operator==(const AccessibleFieldState&) const = default;
};

// The desktop's accessibility bus: where applications expose their windows' fields, read
// without a key sent to the application. An application exposes its fields when its toolkit
// always does (GTK) or when the desktop asked for it as the application started (Qt,
// browsers): the bus's "enabled" setting, which stays set for the user's later sessions.
class AccessibilityBus {
 public:
  virtual ~AccessibilityBus() = default;

  // Whether the desktop asks applications to expose their fields; nothing when no accessibility
  // bus answers.
  virtual QCoro::Task<std::optional<bool>> isEnabled() = 0;
  // Asks applications started from now on to expose their fields (a desktop setting that stays);
  // false when the bus refused or did not answer.
  virtual QCoro::Task<bool> enable() = 0;

  // The text field (editable or read-only) that has the keyboard focus in the process's
  // windows, when the process exposes it; nothing when it does not (or no bus answers in time).
  virtual QCoro::Task<std::optional<AccessibleField>> focusedField(qint64 pid) = 0;
  // Where the process's active window shows its keyboard focus on something that takes no text
  // (a button, a list, a table, a menu item): what it is ("push button"); nothing otherwise (a
  // text field, an object that may draw a text of its own, nothing focused or not exposed).
  virtual QCoro::Task<std::optional<QString>> focusedControl(qint64 pid) = 0;
  // The toolkit the process's application names on the bus ("Chromium", "Gecko", "GTK");
  // nothing where it is not on the bus.
  virtual QCoro::Task<std::optional<QString>> toolkitOf(qint64 pid) = 0;
  // The field's text, caret and selection; nothing when the field is gone or did not answer.
  virtual QCoro::Task<std::optional<AccessibleFieldState>> read(AccessibleField field) = 0;
  // Puts the caret (and the selection, when given: the caret at one of its ends) back; true when
  // the field took it.
  virtual QCoro::Task<bool> select(AccessibleField field, qsizetype caret,
                                   std::optional<TextRange> selection) = 0;
};

}  // namespace velto
