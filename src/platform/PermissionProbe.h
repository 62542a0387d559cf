#pragma once

namespace velto {

// What the desktop allows Velto to do.
class PermissionProbe {
 public:
  virtual ~PermissionProbe() = default;

  // Whether Velto can find the focused window and send it keys: on X11, a session with the
  // XTEST extension and a window manager that tells the active window.
  virtual bool isAccessibilityGranted() = 0;
};

}  // namespace velto
