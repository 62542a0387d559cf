#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace velto {

class AuthenticationManager;
class OnboardingManager;

// What the main window shows: the first that applies, in this order.
enum class MainRoute {
  loading,     // signed in, the onboarding status still loading
  signIn,      // signed out
  workspace,   // onboarding completed
  onboarding,  // signed in, status loaded, onboarding not completed
};

MainRoute mainRoute(bool signedIn, bool onboardingLoading, bool onboardingCompleted);

// The window "Velto" (identifier "main-window"). It follows the account and onboarding state
// at all times, building the view of its route when the route changes and deleting the one it
// leaves (a workspace once its page has saved or shown what it could not save). The sign-in and
// onboarding views keep their own size; the workspace can be resized down to 800 × 400.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // The views of the routes other than loading, made when their route is entered.
  struct Views {
    std::function<QWidget*()> signIn;
    std::function<QWidget*()> workspace;
    std::function<QWidget*()> onboarding;
  };

  MainWindow(AuthenticationManager& account, OnboardingManager& onboarding, Views views,
             QWidget* parent = nullptr);

  MainRoute route() const { return route_; }
  QWidget* content() const { return content_; }

 signals:
  void routeChanged(velto::MainRoute route);

 private:
  void follow();
  QWidget* makeLoadingView();

  AuthenticationManager& account_;
  OnboardingManager& onboarding_;
  Views views_;
  MainRoute route_;
  QPointer<QWidget> content_;
  bool routed_ = false;
};

}  // namespace velto
