#pragma once

#include "platform/ScreenCapture.h"

namespace velto {

// The screen under the pointer through Qt's screen grab of the root window, which on X11 leaves
// the pointer out.
class X11ScreenCapture final : public ScreenCapture {
 public:
  QCoro::Task<QImage> captureScreenUnderPointer() override;
};

}  // namespace velto
