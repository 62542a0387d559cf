#pragma once

#include <QCoroTask>
#include <QWidget>
#include <array>

#include "shell/OnboardingViewModel.h"

namespace velto::ui {
class Button;
}  // namespace velto::ui

namespace velto {

class OnboardingManager;
class PermissionsManager;

namespace shell {

class PermissionRow;

// The main window's content while a signed-in user has not finished onboarding: a welcome on
// the left and, on the right, a row per permission and Next, which is offered once both are
// granted and records on the backend that onboarding is complete. The view only follows the
// permission monitor's statuses (checked while the view is shown) and calls its requests; it asks
// the desktop for nothing itself.
class OnboardingView : public QWidget {
  Q_OBJECT

 public:
  OnboardingView(OnboardingManager& onboardingManager, PermissionsManager& permissionsManager,
                 QWidget* parent = nullptr);

  bool isLoading() const { return isLoading_; }
  OnboardingViewModel model() const;

  PermissionRow* row(int index) const { return rows_.at(index); }
  ui::Button* nextButton() const { return next_; }

  static constexpr QSize kSize{780, 580};
  static constexpr int kWelcomeWidth = 260;
  static constexpr int kPermissionsMinWidth = 520;
  static constexpr QSize kNextSize{120, 44};

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Next: marks the view as loading, waits for the backend and clears the mark. On success the
  // window replaces (deletes) this view while the request is under way, so nothing here is
  // touched after the wait unless the view is still there.
  QCoro::Task<> completeOnboarding();
  void setLoading(bool loading);
  void render();

  OnboardingManager& onboardingManager_;
  PermissionsManager& permissionsManager_;
  bool isLoading_ = false;
  std::array<PermissionRow*, 2> rows_{};
  ui::Button* next_ = nullptr;
};

}  // namespace shell
}  // namespace velto
