#pragma once

#include "ui/ArcSpinner.h"

namespace velto {

// The small spinner of the banner's loading pill: seven tenths of a circle turning once a
// second, from rest each time it is shown.
class CustomProgressView : public ui::ArcSpinner {
  Q_OBJECT

 public:
  static constexpr int kSide = 10;
  static constexpr int kTurnMs = 1000;

  explicit CustomProgressView(QWidget* parent = nullptr);

  // The angle in degrees after the spinner has been shown for that long.
  static qreal rotation(qint64 elapsedMs) { return ArcSpinner::rotation(elapsedMs, kTurnMs); }
};

}  // namespace velto
