#pragma once

#include <QAbstractButton>
#include <QMargins>
#include <QStringList>
#include <optional>

#include "ui/Palette.h"

class QHBoxLayout;

namespace velto::ui {

class KeyboardShortcutIndicator;

// A self-painted button: a rounded face (a fill, a border inside its edge, or both, in palette
// colours) behind a row of parts (a symbol, a caption, a key hint), all in one ink. Its whole
// face takes the click; the parts take none. A caption is shown as written ("&" is no mnemonic).
// The texts inside draw in the ink, never in the button text colour a button's background role
// would hand its children. A key hint is a drawing only: the window handles the keys.
class Button : public QAbstractButton {
  Q_OBJECT

 public:
  // How the button looks and takes the keyboard.
  struct Style {
    std::optional<PaletteColor> fill;  // none: clear
    std::optional<PaletteColor> stroke;
    qreal strokeWidth = 1;
    qreal radius = 4;
    PaletteColor ink = PaletteColor::secondaryForeground;
    QMargins padding{6, 5, 6, 5};
    int spacing = 6;
    // Drawn at half opacity while disabled.
    bool dimsWhenDisabled = false;
    // No focus: a click acts and leaves the keys where they were (typing never goes to it).
    Qt::FocusPolicy focus = Qt::NoFocus;

    bool operator==(const Style&) const = default;

    // The status banner's actions: filled in the primary colour (Apply, Open) or outlined.
    static Style banner(bool primary);
    // Outlined, a little lower than the banner's (Retry beside an error).
    static Style outlined();
  };

  // What the button shows, left to right; an empty part is left out.
  struct Parts {
    QString symbol;  // of the IconRegistry, as tall as the caption font's pixel size
    QString caption;
    QStringList keys;
  };

  Button(Style style, Parts parts, QWidget* parent = nullptr);

  const Style& look() const { return style_; }
  const QString& symbol() const { return parts_.symbol; }
  const QStringList& keys() const { return parts_.keys; }
  bool isFilled() const { return style_.fill.has_value(); }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void rebuildHint();

  Style style_;
  Parts parts_;
  QHBoxLayout* row_ = nullptr;
  KeyboardShortcutIndicator* hint_ = nullptr;
};

}  // namespace velto::ui
