#pragma once

#include <QCoroTask>
#include <QImage>
#include <QRect>

namespace velto {

// Takes a picture of the screen.
class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;

  // The whole screen at `screen` (a screen's geometry on the desktop; the primary screen when
  // empty), at its full pixel resolution and without the pointer; a null image when it cannot be
  // read.
  virtual QCoro::Task<QImage> captureScreen(QRect screen) = 0;
};

}  // namespace velto
