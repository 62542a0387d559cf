#pragma once

#include <QCoroTask>
#include <QImage>

namespace velto {

// Takes a picture of the screen.
class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;

  // The whole screen under the mouse pointer (the primary one when the pointer is on none), at
  // its full pixel resolution and without the pointer; a null image when it cannot be read.
  virtual QCoro::Task<QImage> captureScreenUnderPointer() = 0;
};

}  // namespace velto
