#pragma once

#include <QWidget>
#include <chrono>

#include "service/HostedSignInPages.h"

namespace velto {

class AuthenticationManager;

namespace shell {

// The welcome screen while nobody is signed in: two panels of 390 × 640, the welcome and the
// logo on the left, and on the right the three ways in. "Sign up" and "Sign in" open the hosted
// pages in the browser (the sign-in completes through the callback link); "Continue with Google"
// starts the account's Google sign-in. Above them, while the account says so, a line tells that
// the session has ended, that the stored session could not be read, or why the last sign-in
// failed. Below them, once a hosted page was asked for, the view tells where that sign-in stands
// and offers the page's address to open by hand. The view keeps no state: the window replaces it
// once the account reports a sign-in.
class MainWindowView : public QWidget {
  Q_OBJECT

 public:
  // `settingsFile`: where the user sets the sign-in service up, named when its key is refused.
  MainWindowView(AuthenticationManager& authenticationManager, HostedSignInPages& signInPages,
                 QString settingsFile = QString(), QWidget* parent = nullptr);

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
  static inline const QString kExcitedText = QStringLiteral("We're excited to write with you");
  static inline const QString kLinkInvalidText =
      QStringLiteral("The sign-in link was not valid. Please sign in again.");
  // %1: the settings file.
  static inline const QString kKeyRefusedText = QStringLiteral(
      "The sign-in service refused Velto's key. Check auth/projectUrl and auth/anonKey in %1, "
      "then start Velto again.");
  // %1: why, in the words of the network or the service.
  static inline const QString kUnreachableText = QStringLiteral(
      "Velto could not reach the sign-in service (%1). Check your connection, then sign in "
      "again.");
  // %1: the browser's or the service's words.
  static inline const QString kNotFinishedText =
      QStringLiteral("The sign-in did not finish (%1). Please sign in again.");
  static inline const QString kWaitingText = QStringLiteral(
      "Finish signing in in your browser. If the page did not open, open this address:");
  // %1: the browser's last words.
  static inline const QString kBrowserFailedText = QStringLiteral(
      "Velto could not open the page in your browser: %1 Open this address in a browser:");
  // %1: the wait, as waitText() tells it.
  static inline const QString kNoLinkText =
      QStringLiteral("No sign-in came back within %1. Click Sign in or Sign up to try again.");

  // "10 minutes", "1 minute": how long a sign-in link is awaited (at least a minute is told).
  static QString waitText(std::chrono::milliseconds wait);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  AuthenticationManager& authenticationManager_;
  HostedSignInPages& signInPages_;
  QString settingsFile_;
};

}  // namespace shell
}  // namespace velto
