#pragma once

class QWindow;

namespace velto {

// Where the desktop keeps Velto's own floating windows, and how it can draw them.
class WindowPlacement {
 public:
  virtual ~WindowPlacement() = default;

  // Shows the window on every virtual desktop, also after the user switches desktops. Called
  // before the window is mapped (its own properties) or after (a request to the window
  // manager); false when that could not be asked.
  virtual bool setOnAllDesktops(QWindow* window) = 0;
  // Whether a compositing manager runs, so that a translucent window is drawn translucent;
  // without one, its transparent pixels come out black.
  virtual bool hasCompositor() = 0;
};

}  // namespace velto
