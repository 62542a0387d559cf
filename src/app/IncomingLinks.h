#pragma once

#include <QCoroTask>
#include <QUrl>

#include "service/DeepLinkHandler.h"

namespace velto {

class AuthenticationManager;
class HostedSignInPages;

// Where a received Velto link goes: first to a Google sign-in waiting for its callback, then,
// as a callback link with tokens, to the account, but only while a hosted sign-in started here
// is pending.
class IncomingLinks {
 public:
  IncomingLinks(AuthenticationManager& account, HostedSignInPages& pages)
      : account_(account), pages_(pages) {}

  void handle(const QUrl& url);

 private:
  QCoro::Task<> signIn(DeepLinkHandler::AuthTokens tokens);

  AuthenticationManager& account_;
  HostedSignInPages& pages_;
};

}  // namespace velto
