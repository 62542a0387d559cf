#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "core/Color.h"

namespace velto::ui {

// The colours the views draw with, each with a light and a dark value (resources/palette.json,
// compiled into the program). The last eleven are the desktop-neutral stand-ins for the
// platform colours the views name: labels, text, the system hues and the face of controls.
enum class PaletteColor {
  baseBackground,
  baseForeground,
  borderOutline,
  cardBackground,
  iconForeground,
  mutedForeground,
  popoverBackground,
  primaryBackground,
  primaryForeground,
  secondaryBackground,
  secondaryForeground,
  accentColor,
  appBackgroundColor,
  inputWindow,
  voicePopupHover,
  primaryLabel,
  secondaryLabel,
  textColor,
  systemRed,
  systemGreen,
  systemBlue,
  systemGray,
  systemOrange,
  controlBackground,
  systemPurple,
  systemPink,
};

inline constexpr std::array kPaletteColors = {
    PaletteColor::baseBackground,      PaletteColor::baseForeground,
    PaletteColor::borderOutline,       PaletteColor::cardBackground,
    PaletteColor::iconForeground,      PaletteColor::mutedForeground,
    PaletteColor::popoverBackground,   PaletteColor::primaryBackground,
    PaletteColor::primaryForeground,   PaletteColor::secondaryBackground,
    PaletteColor::secondaryForeground, PaletteColor::accentColor,
    PaletteColor::appBackgroundColor,  PaletteColor::inputWindow,
    PaletteColor::voicePopupHover,     PaletteColor::primaryLabel,
    PaletteColor::secondaryLabel,      PaletteColor::textColor,
    PaletteColor::systemRed,           PaletteColor::systemGreen,
    PaletteColor::systemBlue,          PaletteColor::systemGray,
    PaletteColor::systemOrange,        PaletteColor::controlBackground,
    PaletteColor::systemPurple,        PaletteColor::systemPink,
};

// The colour's key in palette.json ("BaseBackground", "SystemRed", ...): a table, since the file
// keeps these keys whatever the enumerators are called.
QString name(PaletteColor color);
std::optional<PaletteColor> paletteColorNamed(const QString& name);

class Palette {
 public:
  // The colour in that appearance; invalid only when palette.json lacks it (a build fault
  // the tests catch).
  static QColor color(PaletteColor color, Appearance appearance);
  // The colour in the appearance the views currently follow.
  static QColor color(PaletteColor color) { return Palette::color(color, current()); }

  // The appearance the views draw in: light until the composition root, which watches the
  // desktop's AppearanceMonitor, says otherwise.
  static Appearance current();
  // A change is told to every listener, then every open window is repainted whole (each of its
  // widgets), so views that paint from the palette follow it and views that keep colours rebuild
  // in their listener.
  static void setCurrent(Appearance appearance);
  // Calls the listener on every change until the context object is gone.
  static void onChange(QObject* context, std::function<void(Appearance)> listener);

  // Where the values come from.
  static constexpr const char* kResource = ":/velto/palette.json";
};

// A colour that follows the appearance: a palette colour (at an opacity), or a value of its own
// in each appearance. A value type, so looks that hold it compare.
class Tint {
 public:
  Tint(PaletteColor color, qreal opacity = 1.0)
      : color_(color), opacity_(opacity) {}  // NOLINT: a palette colour is a tint
  Tint(QColor light, QColor dark) : light_(light), dark_(dark) {}
  // The same in both appearances.
  static Tint fixed(QColor value) { return {value, value}; }

  QColor value(Appearance appearance) const;
  // In the appearance the views currently follow.
  QColor value() const { return value(Palette::current()); }

  bool operator==(const Tint&) const = default;

 private:
  std::optional<PaletteColor> color_;
  qreal opacity_ = 1.0;
  QColor light_;
  QColor dark_;
};

}  // namespace velto::ui
