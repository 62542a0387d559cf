#pragma once

#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <optional>
#include <utility>

#include "platform/HotKeyService.h"
#include "service/DeepLinkHandler.h"

namespace velto {

class AuthenticationManager;
class HostedSignInPages;
class LoginItemService;
class NotificationCenter;
class Settings;
class UrlIntake;

// The work that follows the start: the intake of Velto links, the global hot key that opens the
// prompt window, and the login item. A received link goes first to a Google sign-in waiting for
// its callback, then, as a callback link with tokens, to the account, but only while a hosted
// sign-in started here is pending (a link that comes when none is, is told and dropped). A failed
// sign-in is the account's to tell. Every line it writes starts "<emoji> AppDelegate: ".
class AppDelegate : public QObject {
  Q_OBJECT

 public:
  struct Services {
    AuthenticationManager& account;
    HostedSignInPages& signInPages;
    NotificationCenter& notifications;
    HotKeyService& hotKeys;
    LoginItemService& loginItem;
    const Settings& settings;
  };

  explicit AppDelegate(Services services, QObject* parent = nullptr);

  // Takes the links the intake receives and the one Velto was started with (empty for none),
  // the hot key and the login item.
  void applicationDidFinishLaunching(UrlIntake* intake, const QString& launchLink);

  void handleURLEvent(const QString& text);
  void processDeepLink(const QUrl& url);
  // "showFloatingWindow": each release is its own screenshot and capture.
  void handleHotKey();
  void enableLoginItem();

  // The shortcut of the setting, or Ctrl+Shift+Y (with one line saying why, however often it
  // is asked) when it is no usable global shortcut.
  HotKey toggleVeltoHotKey() const;
  // Why the shortcut could not be taken at launch; nothing while it is taken or not yet tried.
  const std::optional<QString>& hotKeyUnavailableReason() const { return hotKeyUnavailable_; }

 signals:
  // The shortcut could not be taken (another program holds it, the keyboard has no such key):
  // nothing stands in for it.
  void hotKeyUnavailable(const QString& reason);
  // A sign-in this Velto asked for came back through a link (taken, not yet finished): the user
  // is in the browser and looks for Velto next.
  void signInArrived();
  // A sign-in link came with no sign-in from this Velto waiting for it (the user is signed in,
  // or the wait ran out): it was not used, and the user, back from the browser, is told.
  void signInLinkIgnored();

 private:
  QCoro::Task<> authenticateWithDeepLink(DeepLinkHandler::AuthTokens tokens);

  Services services_;
  mutable std::optional<std::pair<QString, HotKey>> toggleHotKey_;  // the setting read last
  std::optional<QString> hotKeyUnavailable_;
};

}  // namespace velto
