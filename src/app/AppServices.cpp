#include "app/AppServices.h"

#include <utility>

#include "core/Instance.h"
#include "core/Scheduler.h"
#include "service/SignInCallback.h"

namespace velto {

AppServices::AppServices(DesktopPorts desktop, const QString& settingsFile)
    : AppServices(desktop, settingsFile, QtScheduler::shared()) {}

AppServices::AppServices(DesktopPorts desktop, const QString& settingsFile, Scheduler& scheduler)
    : AppServices(desktop, &settingsFile, nullptr, scheduler) {}

AppServices::AppServices(DesktopPorts desktop, Settings& settings, Scheduler& scheduler)
    : AppServices(desktop, nullptr, &settings, scheduler) {}

AppServices::AppServices(DesktopPorts desktop, const QString* settingsFile, Settings* settings,
                         Scheduler& scheduler)
    : ownSettings_(settings ? nullptr : std::make_unique<Settings>(*settingsFile)),
      settings_(settings ? *settings : *ownSettings_),
      desktop_(desktop),
      excludedWindowClasses_(
          settings_.excludedWindowClasses().value_or(AccessibilityManager::notReadByDefault())),
      permissionsManager_(desktop_.permissions, {}, desktop_.accessibilityBus, scheduler),
      account_({settings_.authProjectUrl(), settings_.authAnonKey(),
                SignInCallback::forInstance(Instance::chosen())},
               desktop_.secrets, desktop_.browser),
      backend_(settings_.backendBaseUrl(), account_),
      onboarding_(backend_, account_, scheduler),
      signInPages_(settings_.authSignInSite(), desktop_.browser,
                   SignInCallback::forInstance(Instance::chosen()), HostedSignInPages::kPendingFor,
                   scheduler),
      library_(backend_, account_),
      voices_(backend_, account_, notifications_),
      history_(backend_, account_),
      usage_(backend_, account_),
      storedFocus_(desktop_.focus, desktop_.permissions, excludedWindowClasses_),
      capture_(desktop_.clipboard, desktop_.keys, desktop_.focus, excludedWindowClasses_,
               desktop_.accessibilityBus, AccessibilityManager::editFreeRoadClasses()),
      targetWindow_({desktop_.clipboard, desktop_.keys, desktop_.focus, storedFocus_, capture_,
                     desktop_.accessibilityBus}),
      screenshots_(desktop_.screen, desktop_.permissions),
      delegate_({account_, signInPages_, notifications_, desktop_.hotKeys, desktop_.loginItem,
                 settings_}),
      editReview_(scheduler, desktop_.focus, desktop_.windows),
      promptWindow_({notifications_, scheduler, desktop_.focus, desktop_.windows, storedFocus_,
                     screenshots_, targetWindow_, backend_, library_, voices_, editReview_}) {
  // The prompt's session is its user's: when the user signs out, or the service ends the
  // session, the window closes rather than wait, and the answer still running ends.
  QObject::connect(
      &account_, &AuthenticationManager::signedInUserChanged, &promptWindow_,
      [this, user = account_.signedInUserId()](const std::optional<QString>& now) mutable {
        if (!std::exchange(user, now)) return;
        editReview_.orderOut();
        promptWindow_.endSession();
      });
}

// The prompt window goes before the panel that follows its session.
AppServices::~AppServices() = default;

}  // namespace velto
