#include "service/TransportError.h"

#include "core/EnumName.h"
#include "core/Error.h"

namespace velto {

std::optional<TransportError> TransportError::of(const QNetworkReply& reply) {
  const QNetworkReply::NetworkError code = reply.error();
  if (code == QNetworkReply::NoError) return std::nullopt;
  const bool hasStatus = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
  // Codes from ContentAccessDenied on mirror an HTTP status; the ones below are the network's.
  if (hasStatus && code >= QNetworkReply::ContentAccessDenied) return std::nullopt;
  switch (code) {
    // Qt aborts a transfer that stood still for its time-out as if cancelled; Velto never
    // cancels a reply it still reads.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
      return timedOut();
    // A server that goes away as the request leaves can end the reply as an unknown error.
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::UnknownNetworkError:
      return connectionLost();
    default:
      return TransportError{code, reply.errorString()};
  }
}

TransportError TransportError::timedOut() {
  return {QNetworkReply::TimeoutError, QStringLiteral("The request timed out.")};
}

TransportError TransportError::connectionLost() {
  return {QNetworkReply::RemoteHostClosedError,
          QStringLiteral("The connection closed before the whole answer arrived")};
}

QString TransportError::debugDescription() const {
  const QString name = enumName(code);
  const QString codeText = name.isEmpty() ? QString::number(int(code))
                                          : QStringLiteral("%1 (%2)").arg(name).arg(int(code));
  return QStringLiteral("TransportError(%1, %2)").arg(codeText, quotedForDebug(message));
}

TransportError TransportError::cancelled() {
  return {QNetworkReply::OperationCanceledError, QStringLiteral("The request was cancelled")};
}

}  // namespace velto
