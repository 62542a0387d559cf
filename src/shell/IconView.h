#pragma once

#include <QString>
#include <QWidget>

#include "shell/SchemeColor.h"

namespace velto::shell {

// One symbol of the IconRegistry at a given size, centred in the widget and tinted in a colour
// looked up when drawn.
class IconView : public QWidget {
  Q_OBJECT

 public:
  IconView(QString name, int glyphSize, ColorSource color, QWidget* parent = nullptr);

  void setName(const QString& name);
  void setColor(ColorSource color);
  const QString& name() const { return name_; }
  QColor color() const;

  QSize sizeHint() const override { return {glyphSize_, glyphSize_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString name_;
  int glyphSize_;
  ColorSource color_;
};

}  // namespace velto::shell
