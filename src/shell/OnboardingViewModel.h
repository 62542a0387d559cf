#pragma once

#include <QString>
#include <array>

#include "capture/PermissionsManager.h"

namespace velto::shell {

// What the onboarding view shows for two permission statuses and whether a completion runs:
// one row per permission and the state of the Next button. A value, rebuilt on every change.
class OnboardingViewModel {
 public:
  enum class NextState { waitingForPermissions, ready, completing };

  struct Row {
    QString title;
    QString subtitle;
    PermissionType type;
    PermissionStatus status;
    // Granted shows a check and "Granted"; anything else offers Allow and Open Settings and
    // marks the permission "Required".
    bool isGranted() const { return status == PermissionStatus::granted; }
  };

  OnboardingViewModel(PermissionStatus accessibility, PermissionStatus screenRecording,
                      bool isLoading);

  const std::array<Row, 2>& rows() const { return rows_; }
  bool allGranted() const;
  NextState nextState() const;
  bool isNextEnabled() const { return nextState() == NextState::ready; }

 private:
  std::array<Row, 2> rows_;
  bool isLoading_;
};

}  // namespace velto::shell
