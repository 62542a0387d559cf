#include "service/UserScope.h"

#include "service/AuthenticationManager.h"

namespace velto {

UserScope::UserScope(AuthenticationManager& account, QObject* owner, std::function<void()> clear)
    : owner_(owner), userId_(account.signedInUserId()) {
  QObject::connect(&account, &AuthenticationManager::signedInUserChanged, owner,
                   [this, clear = std::move(clear)](const std::optional<QString>& userId) {
                     const bool userLeft = userId_.has_value() && userId_ != userId;
                     userId_ = userId;
                     if (userLeft) {
                       ++generation_;
                       clear();
                     }
                   });
}

}  // namespace velto
