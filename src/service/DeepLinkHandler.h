#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace velto {

// Reads the sign-in callback link (rizoder://auth#access_token=…&refresh_token=…) that the
// hosted sign-in pages open. It stores nothing and signs nobody in.
struct DeepLinkHandler {
  struct AuthTokens {
    QString accessToken;
    QString refreshToken;
    std::optional<QString> expiresAt;  // kept as the link's text
    std::optional<QString> expiresIn;
    bool operator==(const AuthTokens&) const = default;
  };

  struct DeepLinkType {
    enum class Kind { authentication, unknown };
    Kind kind = Kind::unknown;
    std::optional<AuthTokens> tokens;  // with authentication

    static DeepLinkType authentication(AuthTokens tokens) {
      return {Kind::authentication, std::move(tokens)};
    }
    static DeepLinkType unknown() { return {}; }
    bool operator==(const DeepLinkType&) const = default;
  };

  // Logs the scheme and host only, never the link or its tokens.
  static DeepLinkType parse(const QUrl& url);
};

}  // namespace velto
