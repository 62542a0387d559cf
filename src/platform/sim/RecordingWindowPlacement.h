#pragma once

#include <QList>
#include <QPointer>
#include <QWindow>

#include "platform/WindowPlacement.h"

namespace velto {

// Places nothing: records the windows it was asked to put on every desktop, and answers
// whether a compositor runs as it is told (none by default, as on a bare X server).
class RecordingWindowPlacement final : public WindowPlacement {
 public:
  bool setOnAllDesktops(QWindow* window) override;
  bool hasCompositor() override { return compositor_; }

  // Every call, in order (a window shown twice is there twice).
  const QList<QPointer<QWindow>>& onAllDesktops() const { return onAllDesktops_; }
  void setCompositor(bool running) { compositor_ = running; }

 private:
  QList<QPointer<QWindow>> onAllDesktops_;
  bool compositor_ = false;
};

}  // namespace velto
