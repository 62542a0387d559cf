#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "core/Color.h"

namespace velto::ui {

// What one key of a shortcut shows: a text or an icon of the IconRegistry (never both).
struct KeyCap {
  QString text;
  QString icon;

  bool operator==(const KeyCap&) const = default;
};

// The keys as a Linux desktop writes them: "ctrl" is the desktop's Control key ("Ctrl" in its
// native text), "shift" is "Shift", both return keys are the ↵ glyph, a key with an icon is its
// icon, any other key is its name in capitals ("d" → "D", "esc" → "ESC").
QList<KeyCap> keyCaps(const QStringList& keys);

// A shortcut's keys side by side, 2 px apart, in the caption 2 style; in the given colour or,
// without one, the palette's secondary foreground of the appearance the views follow.
class KeyboardShortcutIndicator : public QWidget {
  Q_OBJECT

 public:
  KeyboardShortcutIndicator(QStringList keys, std::optional<QColor> color = std::nullopt,
                            QWidget* parent = nullptr);

  const QList<KeyCap>& caps() const { return caps_; }
  QColor color() const;
  // Redraws in another appearance (the default colour follows it; a given colour stays).
  void setAppearance(Appearance appearance);

  static constexpr int kSpacing = 2;

 private:
  void rebuild();

  QList<KeyCap> caps_;
  std::optional<QColor> color_;
  Appearance appearance_;
};

}  // namespace velto::ui
