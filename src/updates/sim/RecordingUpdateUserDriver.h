#pragma once

#include <QList>

#include "updates/UpdateUserDriver.h"

namespace velto {

// Shows nothing: records every alert and keeps it open until the test answers it.
class RecordingUpdateUserDriver final : public UpdateUserDriver {
 public:
  void show(const UpdateAlert& alert, bool asked, std::function<void(Answer)> answered) override;
  void bringForward() override { ++broughtForward_; }

  const QList<UpdateAlert>& alerts() const { return alerts_; }
  // For each alert, whether the user asked for its check.
  const QList<bool>& asked() const { return asked_; }
  int openCount() const { return int(open_.size()); }
  int broughtForward() const { return broughtForward_; }
  // Closes the oldest open alert with this answer; false when none is open.
  bool answer(Answer answer);

 private:
  QList<UpdateAlert> alerts_;
  QList<bool> asked_;
  QList<std::function<void(Answer)>> open_;
  int broughtForward_ = 0;
};

}  // namespace velto
