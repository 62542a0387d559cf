#pragma once

#include <QString>
#include <functional>
#include <optional>

class QObject;

namespace velto {

class AuthenticationManager;

// Ties a manager's per-user state to the signed-in user. When the user whose data the manager
// holds leaves (signs out, or another user takes over), clear runs and the generation moves on,
// so that results of requests made for that user are dropped when they arrive. A sign-in after
// nobody keeps what is there: it can only be that user's.
class UserScope {
 public:
  UserScope(AuthenticationManager& account, QObject* owner, std::function<void()> clear);

  quint64 generation() const { return generation_; }

 private:
  std::optional<QString> userId_;
  quint64 generation_ = 0;
};

}  // namespace velto
