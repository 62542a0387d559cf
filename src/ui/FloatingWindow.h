#pragma once

#include "ui/RoundedWindow.h"

namespace velto::ui {

// The floating window of the prompt: 600 × 680 at the top-left corner of the desktop, above
// the other windows and on every desktop.
class FloatingWindow : public RoundedWindow {
  Q_OBJECT

 public:
  static constexpr QSize kSize{600, 680};

  explicit FloatingWindow(WindowPlacement& placement, QWidget* parent = nullptr);
};

}  // namespace velto::ui
