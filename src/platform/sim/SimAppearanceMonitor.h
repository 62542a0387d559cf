#pragma once

#include "platform/AppearanceMonitor.h"

namespace velto {

// The appearance a test chooses; a change is reported at once.
class SimAppearanceMonitor final : public AppearanceMonitor {
 public:
  explicit SimAppearanceMonitor(Appearance appearance = Appearance::light)
      : appearance_(appearance) {}

  Appearance appearance() const override { return appearance_; }
  void setAppearance(Appearance appearance) {
    if (appearance == appearance_) return;
    appearance_ = appearance;
    notify(appearance);
  }

 private:
  Appearance appearance_;
};

}  // namespace velto
