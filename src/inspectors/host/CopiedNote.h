#pragma once

#include <QLabel>
#include <chrono>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace velto {

class Scheduler;

// The green "Copied!" that confirms a copy button: it fades in over 0.2 s on flash() and fades
// out the same way 1.5 s later. Every flash schedules its own hide and none is cancelled, so
// two presses 1 s apart hide it 1.5 s after the first. The hide is tied to the note: once the
// note is gone, nothing of it runs.
class CopiedNote : public QLabel {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kShownFor{1500};
  static constexpr std::chrono::milliseconds kFade{200};

  explicit CopiedNote(Scheduler& scheduler, QWidget* parent = nullptr);

  void flash();
  // Whether the note is (or is fading) in; the fade only draws.
  bool isShowing() const { return showing_; }

 private:
  void setShowing(bool showing);
  void applyColour();

  Scheduler& scheduler_;
  QGraphicsOpacityEffect* opacity_;
  QPropertyAnimation* fade_;
  bool showing_ = false;
};

}  // namespace velto
