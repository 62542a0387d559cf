#pragma once

#include <QWidget>

#include "shell/SchemeColor.h"

namespace velto::shell {

// A plain area painted in one colour, optionally with rounded corners and a 1 px border: panel
// backgrounds, cards, dividers. Its colours are looked up when drawn, so they follow the
// appearance.
class Surface : public QWidget {
  Q_OBJECT

 public:
  explicit Surface(ColorSource fill, QWidget* parent = nullptr);

  void setFill(ColorSource fill);
  void setRadius(qreal radius);
  void setBorder(ColorSource border);

  QColor fillColor() const;
  QColor borderColor() const;

  // A horizontal line 1 px high in the palette's outline colour.
  static Surface* divider(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ColorSource fill_;
  ColorSource border_;
  qreal radius_ = 0;
};

}  // namespace velto::shell
