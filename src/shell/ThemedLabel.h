#pragma once

#include <QFont>
#include <QLabel>

#include "shell/SchemeColor.h"

namespace velto::shell {

// A text in a font and a colour that follows the appearance: the colour is looked up again on
// every change of the palette's appearance.
class ThemedLabel : public QLabel {
  Q_OBJECT

 public:
  ThemedLabel(const QString& text, const QFont& font, ColorSource color, QWidget* parent = nullptr);

  void setColor(ColorSource color);
  QColor color() const;

 private:
  void applyColor();

  ColorSource color_;
};

}  // namespace velto::shell
