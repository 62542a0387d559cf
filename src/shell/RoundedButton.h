#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QSize>
#include <QString>

#include "shell/SchemeColor.h"

namespace velto::shell {}  // namespace velto::shell

namespace velto::ui {
class Spinner;
}  // namespace velto::ui

namespace velto::shell {

// A flat button drawn as one rounded face, every pixel of which takes the click: a fill, an
// optional border, and a centred label of a picture and a text (or a spinner while busy). It
// takes the keyboard focus by Tab and shows it with a ring; Space and Enter press it.
class RoundedButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit RoundedButton(const QString& text, QWidget* parent = nullptr);

  void setFill(ColorSource fill);
  void setTextColor(ColorSource textColor);
  void setBorder(ColorSource border, qreal width);
  void setRadius(qreal radius);
  // A picture of the shell's images before the text, `spacing` apart.
  void setPicture(const QString& imageName, QSize size, int spacing);
  // Shows a spinner of that colour in place of the label.
  void setBusy(bool busy, ColorSource spinnerColor = {});
  bool isBusy() const { return busy_; }

  QColor fillColor() const;
  QColor textColor() const;
  QColor borderColor() const;
  qreal borderWidth() const { return borderWidth_; }
  const QString& picture() const { return picture_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  ColorSource fill_;
  ColorSource textColor_;
  ColorSource border_;
  qreal borderWidth_ = 0;
  qreal radius_ = 8;
  QString picture_;
  QSize pictureSize_;
  int pictureSpacing_ = 0;
  bool busy_ = false;
  QPointer<ui::Spinner> spinner_;
};

}  // namespace velto::shell
