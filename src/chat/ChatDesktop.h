#pragma once

#include <functional>

namespace velto {

class TargetWindow;

// What the session drives on the desktop: the window the document came from, read again on a
// refresh and written back on Apply, and Velto's own window.
struct ChatDesktop {
  TargetWindow& target;
  std::function<void()> activateVelto;  // brings Velto's own window back to the front
};

}  // namespace velto
