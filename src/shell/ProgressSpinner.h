#pragma once

#include <QTimer>
#include <QWidget>

#include "shell/SchemeColor.h"

namespace velto::shell {

// An indeterminate circular progress indicator: twelve spokes, the brightest going round.
// It turns only while shown.
class ProgressSpinner : public QWidget {
  Q_OBJECT

 public:
  explicit ProgressSpinner(QWidget* parent = nullptr);

  void setColor(ColorSource color);
  QColor color() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  ColorSource color_;
  QTimer timer_;
  int step_ = 0;
};

}  // namespace velto::shell
