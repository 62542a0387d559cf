#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <expected>
#include <string>

namespace velto::standin {

// Signs and checks HS256 JSON Web Tokens with one secret. Claims (exp, sub, ...) are the
// caller's business: verify only vouches for the form and the signature.
class JwtSigner {
 public:
  explicit JwtSigner(QByteArray secret);

  std::string sign(const QJsonObject& payload) const;

  // The payload of a well-formed HS256 token signed with our secret; otherwise why not.
  std::expected<QJsonObject, std::string> verify(const std::string& token) const;

 private:
  QByteArray secret_;
};

// base64url without padding, as tokens and PKCE challenges use it.
QByteArray base64Url(const QByteArray& bytes);

}  // namespace velto::standin
