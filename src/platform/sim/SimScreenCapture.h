#pragma once

#include <QSize>
#include <functional>

#include "platform/ScreenCapture.h"

namespace velto {

// A screen of a chosen size with a generated picture on it; null when told the screen cannot
// be read.
class SimScreenCapture final : public ScreenCapture {
 public:
  QCoro::Task<QImage> captureScreen(QRect screen) override;

  QSize screenSize{1920, 1080};
  bool readable = true;
  int captures = 0;
  // Runs while the picture is taken: a user who moves on meanwhile.
  std::function<void()> whileTaking;
};

}  // namespace velto
