#pragma once

#include <functional>

#include "core/Scheduler.h"

namespace velto {

class TargetWindow;

// What the session drives on the desktop: the window the document came from, read again on a
// refresh and written back on Apply, and Velto's own window; and where the session's delays go.
struct ChatDesktop {
  TargetWindow& target;
  std::function<void()> activateVelto;  // brings Velto's own window back to the front
  Scheduler& scheduler = QtScheduler::shared();
};

}  // namespace velto
