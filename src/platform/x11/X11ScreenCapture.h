#pragma once

#include "platform/ScreenCapture.h"

namespace velto {

// A screen as the X server hands it over through shared memory (MIT-SHM), else through Qt's
// screen grab of the root window (an X GetImage), which copies the whole picture through the
// connection: hundreds of milliseconds for a large screen. Neither shows the pointer.
class X11ScreenCapture final : public ScreenCapture {
 public:
  QCoro::Task<QImage> captureScreen(QRect screen) override;

  // Each way on its own, `area` on the root window: a null image where it cannot be taken (the
  // server offers no shared memory, or it is not ours: a server on another machine).
  static QImage grabThroughSharedMemory(QRect area);
  static QImage grabThroughGetImage(QRect area);
};

}  // namespace velto
