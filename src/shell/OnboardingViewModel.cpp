/*
 * Builds two fixed rows, accessibility first and screen recording second, each with its own texts
 * and given status. Next's state follows from them and the loading flag, and loading takes
 * precedence over the permissions.
 */
#include "shell/OnboardingViewModel.h"

namespace velto::shell {

OnboardingViewModel::OnboardingViewModel(PermissionStatus accessibility,
                                         PermissionStatus screenRecording, bool isLoading)
    : rows_{Row{QStringLiteral("Allow Velto to paste text into other apps"),
                QStringLiteral("This requires accessibility permissions"),
                PermissionType::accessibility, accessibility},
            Row{QStringLiteral("Allow screen recording"),
                QStringLiteral("This is only used for additional context"),
                PermissionType::screenRecording, screenRecording}},
      isLoading_(isLoading) {}

bool OnboardingViewModel::allGranted() const {
  return rows_[0].isGranted() && rows_[1].isGranted();
}

OnboardingViewModel::NextState OnboardingViewModel::nextState() const {
  // Even with both permissions denied, a running completion reports completing.
  if (isLoading_) return NextState::completing;
  return allGranted() ? NextState::ready : NextState::waitingForPermissions;
}

}  // namespace velto::shell
