#include "app/IncomingLinks.h"

#include "core/Log.h"
#include "service/AuthenticationManager.h"
#include "service/HostedSignInPages.h"

namespace velto {

using namespace Qt::StringLiterals;

void IncomingLinks::handle(const QUrl& url) {
  if (auto* client = account_.supabaseClient(); client && client->handleCallback(url)) {
    return;
  }
  const auto link = DeepLinkHandler::parse(url);
  if (link.kind != DeepLinkHandler::DeepLinkType::Kind::authentication) {
    return;
  }
  if (!pages_.takePending()) {
    Log::write(
        u"⚠️ IncomingLinks: Ignored a sign-in link: no sign-in from this Velto is pending"_s);
    return;
  }
  signIn(*link.tokens);
}

QCoro::Task<> IncomingLinks::signIn(DeepLinkHandler::AuthTokens tokens) {
  // setSession logs its own outcome.
  co_await account_.setSession(tokens.accessToken, tokens.refreshToken);
}

}  // namespace velto
