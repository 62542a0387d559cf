#pragma once

#include <QMap>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/KeySender.h"

namespace velto {

// Shortcuts as XTest key events on Qt's own X connection, with Control as the modifier (Shift
// for the arrows that extend a selection, Control and Shift with Home and End, none for the arrows
// alone).
//
// Before the keys go down it waits, on the event loop and for up to about a second, until the
// user has let go of the modifiers still held from the hot key (with Shift down, Ctrl+Z would
// be a redo); modifiers still down after that are released first.
//
// A key pressed again right after its release waits a little first, as a hand's would: at the
// same server time an application may take the second press for the key's own repeat (Writer
// dropped the second of two Returns typed so).
//
// A keyboard layout without the letter (a Cyrillic one has no Latin "a") gets it on a key that
// carries no symbols. The borrowed keys are given back a little after the last shortcut, not at
// once: an application reads the key map from the server when it handles the change, which
// may be after the shortcut's keys have already come up.
class X11KeySender final : public KeySender {
 public:
  X11KeySender();
  ~X11KeySender() override;
  X11KeySender(const X11KeySender&) = delete;
  X11KeySender& operator=(const X11KeySender&) = delete;

  QCoro::Task<Result<>> press(Shortcut shortcut) override;
  bool release(Shortcut shortcut) override;

  // Whether a key is lent to a letter now.
  bool isBorrowingKeys() const { return !borrowed_.isEmpty(); }

 private:
  struct Pressed {
    Shortcut shortcut;
    quint8 modifier;  // 0 for an arrow alone
    quint8 letter;    // or arrow
    quint8 shift;     // 0 unless held with Control
  };

  quint8 keyForLetter(Shortcut shortcut);
  void returnBorrowedKeys();

  std::optional<Pressed> pressed_;
  struct Released {
    quint8 key;
    std::chrono::steady_clock::time_point at;
  };
  std::optional<Released> lastReleased_;  // the shortcut's letter or arrow
  QMap<quint64, quint8> borrowed_;        // letter keysym → the key lent to it
  QTimer giveBack_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace velto
