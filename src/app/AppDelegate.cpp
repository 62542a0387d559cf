#include "app/AppDelegate.h"

#include <QTimer>
#include <QUrlQuery>

#include "app/LogLines.h"
#include "app/UrlIntake.h"
#include "core/Instance.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "core/Settings.h"
#include "platform/LoginItemService.h"
#include "service/AuthenticationManager.h"
#include "service/HostedSignInPages.h"
#include "service/SignInCallback.h"

namespace velto {

using namespace Qt::StringLiterals;

AppDelegate::AppDelegate(Services services, QObject* parent)
    : QObject(parent), services_(services) {}

void AppDelegate::applicationDidFinishLaunching(UrlIntake* intake, const QString& launchLink) {
  Log::write(app_log::launched());
  if (intake) {
    connect(intake, &UrlIntake::urlReceived, this,
            [this](const QUrl& url) { handleURLEvent(url.toString(QUrl::FullyEncoded)); });
  }
  Log::write(app_log::linkHandlerRegistered());
  if (!launchLink.isEmpty()) {
    QTimer::singleShot(0, this, [this, launchLink] { handleURLEvent(launchLink); });
  }

  const HotKey hotKey = toggleVeltoHotKey();
  const auto registered = services_.hotKeys.registerHotKey(hotKey, [this] { handleHotKey(); });
  if (!registered) {
    const QString reason = registered.error().description();
    Log::write(app_log::hotKeyNotRegistered(reason));
    hotKeyUnavailable_ = reason;
    emit hotKeyUnavailable(reason);
  }
  enableLoginItem();
}

HotKey AppDelegate::toggleVeltoHotKey() const {
  // Asked by the menu and by the launch: one setting is read, and told about, once.
  const QString setting = services_.settings.toggleVeltoHotkey();
  if (toggleHotKey_ && toggleHotKey_->first == setting) return toggleHotKey_->second;
  if (auto hotKey = HotKey::parse(setting)) {
    toggleHotKey_.emplace(setting, *hotKey);
    return *hotKey;
  }
  const HotKey fallback = HotKey::defaultToggle();
  Log::write(app_log::shortcutFallback(setting, QString::fromLatin1(Settings::kToggleVeltoHotkey),
                                       fallback.text()));
  toggleHotKey_.emplace(setting, fallback);
  return fallback;
}

void AppDelegate::handleURLEvent(const QString& text) {
  Log::write(app_log::handleUrlEventCalled());
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (text.trimmed().isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
    Log::write(app_log::linkUnreadable());
    return;
  }
  Log::write(app_log::linkReceived(Log::redactUrl(url)));
  // Another Velto's link (or what is left of it when that Velto did not take it) is never used
  // here, whatever sign-in waits.
  if (SignInCallback::instanceOf(url) != Instance::chosen()) {
    Log::write(app_log::linkForAnotherVelto(Log::redactUrl(url)));
    if (url.host().compare(u"auth"_s, Qt::CaseInsensitive) == 0) emit signInLinkIgnored();
    return;
  }
  // A Google sign-in started here waits for its callback.
  if (auto* client = services_.account.supabaseClient(); client && client->handleCallback(url)) {
    emit signInArrived();
    return;
  }
  processDeepLink(url);
}

void AppDelegate::processDeepLink(const QUrl& url) {
  Log::write(app_log::processingDeepLink());
  auto link = DeepLinkHandler::parse(url);
  if (link.kind != DeepLinkHandler::DeepLinkType::Kind::authentication || !link.tokens) {
    Log::write(app_log::unknownDeepLink(Log::redactUrl(url)));
    if (url.hasQuery() && QUrlQuery(url).hasQueryItem(u"code"_s)) {
      Log::write(app_log::signInCodeIgnored());
      emit signInLinkIgnored();
    }
    return;
  }
  Log::write(app_log::tokensFound());
  // Tokens are taken only for a sign-in this Velto started, never from any link that arrives.
  if (!services_.signInPages.takePending()) {
    Log::write(app_log::signInLinkIgnored());
    emit signInLinkIgnored();
    return;
  }
  emit signInArrived();
  authenticateWithDeepLink(std::move(*link.tokens));
}

QCoro::Task<> AppDelegate::authenticateWithDeepLink(DeepLinkHandler::AuthTokens tokens) {
  Log::write(app_log::authenticating());
  AuthenticationManager& account = services_.account;
  const auto signedIn = co_await account.setSession(tokens.accessToken, tokens.refreshToken);
  if (signedIn) {
    Log::write(app_log::signedInByLink());
  } else {
    Log::write(app_log::deepLinkSignInFailed(signedIn.error().description()));
  }
}

void AppDelegate::handleHotKey() {
  services_.notifications.post(notification::kShowFloatingWindow);
}

void AppDelegate::enableLoginItem() {
  switch (services_.loginItem.status()) {
    case LoginItemStatus::enabled:
      Log::write(app_log::loginItemAlreadyEnabled());
      return;
    case LoginItemStatus::disabledByUser:
      Log::write(app_log::loginItemDisabledByUser());
      return;
    case LoginItemStatus::notRegistered:
      break;
    case LoginItemStatus::stale:
      Log::write(app_log::loginItemStale());
      break;
  }
  if (const auto enabled = services_.loginItem.enable(); enabled) {
    Log::write(app_log::loginItemEnabled());
  } else {
    Log::write(app_log::loginItemNotEnabled(enabled.error().description()));
  }
}

}  // namespace velto
