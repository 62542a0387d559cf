#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace velto {

class AuthenticationManager;

// Ties a manager's per-user state to the signed-in user. When the user whose data the manager
// holds leaves (signs out, or another user takes over), clear runs and the generation moves on,
// so that results of requests made for that user are dropped when they arrive. A sign-in after
// nobody keeps what is there: it can only be that user's.
class UserScope {
 public:
  UserScope(AuthenticationManager& account, QObject* owner, std::function<void()> clear);

  // Taken before a request is sent; current() tells, when its answer arrives, whether the
  // answer still belongs to the manager: the manager lives and its user has not left since.
  // Safe to ask after the manager is gone.
  class Ticket {
   public:
    bool current() const { return owner_ && scope_->generation_ == generation_; }
    // Whether the manager still lives, whoever its user is now.
    bool alive() const { return !owner_.isNull(); }

   private:
    friend class UserScope;
    Ticket(const UserScope& scope)
        : owner_(scope.owner_), scope_(&scope), generation_(scope.generation_) {}
    QPointer<QObject> owner_;
    const UserScope* scope_;
    quint64 generation_;
  };

  Ticket ticket() const { return Ticket(*this); }

 private:
  QObject* owner_;
  std::optional<QString> userId_;
  quint64 generation_ = 0;
};

}  // namespace velto
