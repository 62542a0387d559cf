#pragma once

#include <QPointer>
#include <QWidget>

class QMenuBar;
class QScrollArea;
#include <functional>

namespace velto {

class AuthenticationManager;
class OnboardingManager;

// What the main window shows: the first that applies, in this order.
enum class MainRoute {
  loading,      // the stored session not read yet, or signed in with the onboarding status
                // still loading
  signIn,       // signed out
  unreachable,  // signed in, the onboarding status could not be loaded (and is tried again)
  workspace,    // onboarding completed
  onboarding,   // signed in, status loaded, onboarding not completed
};

MainRoute mainRoute(bool signedIn, bool onboardingLoading, bool onboardingCompleted,
                    bool restoringSession = false, bool onboardingLoadFailed = false);

// The window "Velto" (identifier "main-window"). It follows the account and onboarding state
// at all times, building the view of its route when the route changes and deleting the one it
// leaves (a workspace once its page has saved or shown what it could not save). A sign-in moves
// it on only once the account has published all of it (the user and the onboarding load it
// starts), so no route shows for a moment on the way. The sign-in and onboarding views keep their
// own size; the workspace can be resized down to 800 × 400. A menu bar comes on top of those
// sizes. On a screen whose work area is smaller, the window keeps inside it and its view scrolls. A
// sign-in the account could not store is told once, in a notice over the window. While the
// onboarding status cannot be loaded the window says that the server cannot be reached, with the
// reason, and moves on by itself once a retry loads it.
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
  // The menu bar above the content (the window takes it).
  void setMenuBar(QMenuBar* bar);
  // The notice that the session could not be stored, while it is open.
  QWidget* sessionNotice() const { return sessionNotice_; }

 signals:
  void routeChanged(velto::MainRoute route);

 private:
  void follow();
  void tellSessionNotStored(const QString& reason);
  QWidget* makeLoadingView();
  QWidget* makeUnreachableView();
  void fitToRoute();
  void makeRoomForTheScrollBar();

  static constexpr int kUnreachableWidth = 520;

  AuthenticationManager& account_;
  OnboardingManager& onboarding_;
  Views views_;
  MainRoute route_;
  QScrollArea* scroll_ = nullptr;
  int fixedWidth_ = 0;  // of a view of one size, with no scroll bar (0: the view resizes)
  QPointer<QWidget> content_;
  QPointer<QWidget> sessionNotice_;
  bool toldSessionNotStored_ = false;
  bool routed_ = false;
};

}  // namespace velto
