#pragma once

#include <QWidget>

#include "service/HostedSignInPages.h"

namespace velto {

class AuthenticationManager;

namespace shell {

// The welcome screen while nobody is signed in: two panels of 390 × 640, the welcome and the
// logo on the left, and on the right the three ways in. "Sign up" and "Sign in" open the hosted
// pages in the browser (the sign-in completes through the callback link); "Continue with Google"
// starts the account's Google sign-in. Above them, while the account says so, a line tells that
// the session has ended, or that the stored session could not be read. The view keeps no state:
// the window replaces it once the account reports a sign-in.
class MainWindowView : public QWidget {
  Q_OBJECT

 public:
  MainWindowView(AuthenticationManager& authenticationManager, HostedSignInPages& signInPages,
                 QWidget* parent = nullptr);

  // Starts the Google sign-in and returns at once; its outcome reaches the view only through
  // the account's sign-in state, and a failure leaves everything as it was.
  void signInWithGoogle();
  void openAuthPage(HostedSignInPages::Page page);

  static constexpr QSize kSize{780, 640};
  static constexpr int kPanelWidth = 390;
  static constexpr QSize kButtonSize{294, 36};
  static inline const QString kSessionEndedText =
      QStringLiteral("Your session has ended. Please sign in again.");
  // %1: the keyring's own reason.
  static inline const QString kSessionUnreadableText = QStringLiteral(
      "Velto could not read your saved sign-in from the keyring (%1). Unlock the "
      "keyring and start Velto again, or sign in.");

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  AuthenticationManager& authenticationManager_;
  HostedSignInPages& signInPages_;
};

}  // namespace shell
}  // namespace velto
