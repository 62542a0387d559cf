#pragma once

#include "platform/WindowPlacement.h"

namespace velto {

// EWMH on Qt's own X connection: _NET_WM_DESKTOP 0xFFFFFFFF (every desktop) and
// _NET_WM_STATE_STICKY; the compositing manager is the owner of the _NET_WM_CM_S<screen>
// selection. Off X11 (Qt's offscreen platform) nothing is asked and there is no compositor.
class X11WindowPlacement final : public WindowPlacement {
 public:
  bool setOnAllDesktops(QWindow* window) override;
  bool hasCompositor() override;
};

}  // namespace velto
