/*
 * Two small helpers for inspector text: one sets the three text roles of a widget's palette to a
 * colour, the other makes a plain-text label in a given font.
 */
#include "inspectors/host/TextParts.h"

#include <QPalette>

namespace velto {

void setTextColour(QWidget* widget, const QColor& colour) {
  QPalette colours = widget->palette();
  colours.setColor(QPalette::WindowText, colour);
  colours.setColor(QPalette::Text, colour);
  colours.setColor(QPalette::ButtonText, colour);
  widget->setPalette(colours);
}

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
  auto* shown = new QLabel(text, parent);
  // Plain text, so markup in a document's text is shown as typed.
  shown->setTextFormat(Qt::PlainText);
  shown->setFont(font);
  return shown;
}

}  // namespace velto
