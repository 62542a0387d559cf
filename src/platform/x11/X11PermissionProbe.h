#pragma once

#include "platform/PermissionProbe.h"

namespace velto {

// On X11 nobody grants or refuses: Velto can drive the desktop when Qt runs on an X server (an
// X11 session, or XWayland when started with QT_QPA_PLATFORM=xcb) that has the XTEST extension,
// under a window manager that tells the active window (EWMH), and can see the screen when the
// root window's pixels can be read. Native Wayland allows neither.
class X11PermissionProbe final : public PermissionProbe {
 public:
  bool isAccessibilityGranted() override;
  bool isScreenRecordingGranted() override;
};

}  // namespace velto
