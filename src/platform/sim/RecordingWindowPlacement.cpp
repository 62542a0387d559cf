/*
 * Records each request and answers whether a window was given.
 */
#include "platform/sim/RecordingWindowPlacement.h"

namespace velto {

bool RecordingWindowPlacement::setOnAllDesktops(QWindow* window) {
  // A null window is recorded too, and answered false.
  onAllDesktops_.append(window);
  return window != nullptr;
}

}  // namespace velto
