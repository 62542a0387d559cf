/*
 * Produces and checks HS256 tokens. sign base64url-encodes a compact fixed header and the payload,
 * joins them with a dot, and appends their HMAC-SHA256 under the secret. verify splits a token
 * back into those three parts, checks the header's algorithm and the signature, and only then
 * decodes the payload.
 */
#include "JwtSigner.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QList>
#include <QMessageAuthenticationCode>

namespace velto::standin {
namespace {

std::expected<QJsonObject, std::string> decodeObject(const QByteArray& part) {
  // AbortOnBase64DecodingErrors makes a stray character fail instead of being skipped. Decoding
  // failures and JSON failures share one message.
  const auto decoded = QByteArray::fromBase64Encoding(
      part, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::unexpected("token is malformed");
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(*decoded, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject())
    return std::unexpected("token is malformed");
  return document.object();
}

}  // namespace

QByteArray base64Url(const QByteArray& bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

JwtSigner::JwtSigner(QByteArray secret) : secret_(std::move(secret)) {}

std::string JwtSigner::sign(const QJsonObject& payload) const {
  const QJsonObject header{{"alg", "HS256"}, {"typ", "JWT"}};
  const QByteArray signingInput = base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) +
                                  '.' +
                                  base64Url(QJsonDocument(payload).toJson(QJsonDocument::Compact));
  const QByteArray signature =
      QMessageAuthenticationCode::hash(signingInput, secret_, QCryptographicHash::Sha256);
  return (signingInput + '.' + base64Url(signature)).toStdString();
}

std::expected<QJsonObject, std::string> JwtSigner::verify(const std::string& token) const {
  const QList<QByteArray> parts = QByteArray::fromStdString(token).split('.');
  if (parts.size() != 3) return std::unexpected("token is malformed");
  const auto header = decodeObject(parts[0]);
  if (!header) return std::unexpected(header.error());
  // Only HS256: a token must not pick a weaker algorithm (or none) for itself.
  if (header->value("alg").toString() != QLatin1String("HS256"))
    return std::unexpected("signing method is not HS256");
  // The MAC is recomputed over the header and payload text exactly as received, not over a
  // re-encoding, so any change to either part breaks the match.
  const QByteArray expected = QMessageAuthenticationCode::hash(parts[0] + '.' + parts[1], secret_,
                                                               QCryptographicHash::Sha256);
  if (parts[2] != base64Url(expected)) return std::unexpected("signature is invalid");
  // The payload is decoded only after the signature matches, so text that was not signed with the
  // secret never reaches the JSON parser.
  return decodeObject(parts[1]);
}

}  // namespace velto::standin
