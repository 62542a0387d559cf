#pragma once

#include <QKeySequence>
#include <QString>
#include <functional>
#include <optional>

#include "core/Result.h"

namespace velto {

// A global shortcut: one key with modifiers, at least one of Ctrl, Alt or Meta (Shift alone
// would take a letter away from typing).
struct HotKey {
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers;

  // From the portable text of a setting ("Ctrl+Shift+Y"); nothing for anything that is not one
  // such key (empty, several keys, a modifier alone, Shift only, Keypad).
  static std::optional<HotKey> parse(const QString& portableText);
  static HotKey defaultToggle() { return {Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier}; }

  QKeySequence sequence() const { return QKeySequence(QKeyCombination(modifiers, key)); }
  // "Ctrl+Shift+Y".
  QString text() const { return sequence().toString(QKeySequence::PortableText); }
  bool operator==(const HotKey&) const = default;
};

// Why a hot key could not be taken. Nothing is grabbed then.
struct HotKeyError {
  enum class Kind { inUse, noKey, noDisplay };
  Kind kind;
  QString keyText;  // "Ctrl+Shift+Y"

  QString description() const;
  bool operator==(const HotKeyError&) const = default;
};

inline std::optional<HotKey> HotKey::parse(const QString& portableText) {
  const QKeySequence sequence = QKeySequence::fromString(portableText, QKeySequence::PortableText);
  if (sequence.count() != 1) return std::nullopt;
  const QKeyCombination combination = sequence[0];
  const Qt::Key key = combination.key();
  const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
  const Qt::KeyboardModifiers allowed =
      Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier;
  const bool modifierKey = key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt ||
                           key == Qt::Key_Meta || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
  if (key == Qt::Key_unknown || key == 0 || modifierKey || (modifiers & ~allowed) ||
      !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    return std::nullopt;
  }
  return HotKey{key, modifiers};
}

inline QString HotKeyError::description() const {
  switch (kind) {
    case Kind::inUse:
      return QStringLiteral("%1 is in use by another application").arg(keyText);
    case Kind::noKey:
      return QStringLiteral("The keyboard has no key for %1").arg(keyText);
    case Kind::noDisplay:
      return QStringLiteral("No X display to take %1 on").arg(keyText);
  }
  return {};
}

// Takes one shortcut for the whole desktop. The action runs once each time the shortcut's key
// is released after it was pressed with the modifiers, however long it was held and in whatever
// order the keys come up; Caps Lock, Num Lock and Scroll Lock do not matter.
class HotKeyService {
 public:
  using Action = std::function<void()>;

  virtual ~HotKeyService() = default;
  // Replaces any shortcut taken before.
  virtual Result<> registerHotKey(const HotKey& hotKey, Action onRelease) = 0;
  virtual void unregisterHotKey() = 0;
};

}  // namespace velto
