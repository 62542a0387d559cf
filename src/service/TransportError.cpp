#include "service/TransportError.h"

namespace velto {

std::optional<TransportError> TransportError::of(const QNetworkReply& reply) {
  const QNetworkReply::NetworkError code = reply.error();
  if (code == QNetworkReply::NoError) return std::nullopt;
  const bool hasStatus = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
  // Codes from ContentAccessDenied on mirror an HTTP status; the ones below are the network's.
  if (hasStatus && code >= QNetworkReply::ContentAccessDenied) return std::nullopt;
  return TransportError{code, reply.errorString()};
}

}  // namespace velto
