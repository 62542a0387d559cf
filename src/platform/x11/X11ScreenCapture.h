#pragma once

#include "platform/ScreenCapture.h"

namespace velto {

// A screen through Qt's screen grab of the root window, which on X11 leaves the pointer out.
class X11ScreenCapture final : public ScreenCapture {
 public:
  QCoro::Task<QImage> captureScreen(QRect screen) override;
};

}  // namespace velto
