#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

#include "ui/Palette.h"

namespace velto {

// The text colour of a widget and of the children that inherit its palette: window text, text
// and button text.
void setTextColour(QWidget* widget, const QColor& colour);
inline void setTextColour(QWidget* widget, ui::PaletteColor colour) {
  setTextColour(widget, ui::Palette::color(colour));
}

// A label of plain text (a document's or the backend's text is never read as HTML) in the font.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent = nullptr);

}  // namespace velto
