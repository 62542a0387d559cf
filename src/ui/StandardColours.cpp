/*
 * Turns the palette into a QPalette for one appearance, mapping text, background, selection and
 * bevel roles to palette colours, and makes a window follow it: followAppearance installs the
 * current one at once and rebuilds it from the same function on each appearance change.
 */
#include "ui/StandardColours.h"

#include <QPalette>
#include <QWidget>

#include "ui/Palette.h"

namespace velto::ui {

namespace {

QPalette standardPalette(Appearance appearance) {
  const auto colour = [appearance](PaletteColor name) { return Palette::color(name, appearance); };
  QPalette colours;
  const QColor text = colour(PaletteColor::primaryLabel);
  const QColor muted = colour(PaletteColor::secondaryLabel);
  colours.setColor(QPalette::Window, colour(PaletteColor::popoverBackground));
  colours.setColor(QPalette::WindowText, text);
  colours.setColor(QPalette::Base, colour(PaletteColor::controlBackground));
  colours.setColor(QPalette::AlternateBase, colour(PaletteColor::secondaryBackground));
  colours.setColor(QPalette::Text, text);
  colours.setColor(QPalette::PlaceholderText, muted);
  colours.setColor(QPalette::Button, colour(PaletteColor::secondaryBackground));
  colours.setColor(QPalette::ButtonText, text);
  colours.setColor(QPalette::BrightText, colour(PaletteColor::systemRed));
  colours.setColor(QPalette::Highlight, colour(PaletteColor::accentColor));
  colours.setColor(QPalette::HighlightedText, Qt::white);
  colours.setColor(QPalette::ToolTipBase, colour(PaletteColor::popoverBackground));
  colours.setColor(QPalette::ToolTipText, text);
  colours.setColor(QPalette::Link, colour(PaletteColor::accentColor));
  const QColor border = colour(PaletteColor::borderOutline);
  // The bevel roles are shades of the border outline: lighter(120) and darker(120) move it by a
  // fifth, darker(150) divides its brightness by 1.5.
  colours.setColor(QPalette::Light, border.lighter(120));
  colours.setColor(QPalette::Midlight, border);
  colours.setColor(QPalette::Mid, border.darker(120));
  colours.setColor(QPalette::Dark, border.darker(150));
  colours.setColor(QPalette::Shadow, Qt::black);
  // Disabled text in the four text roles, selected text included, shows the muted label colour.
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText}) {
    colours.setColor(QPalette::Disabled, role, muted);
  }
  return colours;
}

}  // namespace

void followAppearance(QWidget* window) {
  // Its own windows (a menu's submenus) follow too.
  window->setAttribute(Qt::WA_WindowPropagation);
  // onChange reports only later changes, so the current appearance is applied here first.
  window->setPalette(standardPalette(Palette::current()));
  // The window is the context, so the listener stops when the window is destroyed.
  Palette::onChange(
      window, [window](Appearance appearance) { window->setPalette(standardPalette(appearance)); });
}

}  // namespace velto::ui
