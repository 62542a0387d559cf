/*
 * Keeps each alert, its asked flag and its callback in parallel lists; answer() calls the oldest
 * open callback first.
 */
#include "updates/sim/RecordingUpdateUserDriver.h"

namespace velto {

void RecordingUpdateUserDriver::show(const UpdateAlert& alert, bool asked,
                                     std::function<void(Answer)> answered) {
  alerts_.append(alert);
  asked_.append(asked);
  open_.append(std::move(answered));
}

bool RecordingUpdateUserDriver::answer(Answer answer) {
  if (open_.isEmpty()) return false;
  const auto answered = open_.takeFirst();
  answered(answer);
  return true;
}

}  // namespace velto
