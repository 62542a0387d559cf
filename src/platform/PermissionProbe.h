#pragma once

namespace velto {

// What the desktop allows Velto to do.
class PermissionProbe {
 public:
  virtual ~PermissionProbe() = default;

  // Whether Velto can find the focused window and send it keys: on X11, a session with the
  // XTEST extension and a window manager that tells the active window.
  virtual bool isAccessibilityGranted() = 0;
  // Whether Velto can read the screen's pixels: on X11, when the root window can be read;
  // never on a native Wayland session.
  virtual bool isScreenRecordingGranted() = 0;
};

}  // namespace velto
