#pragma once

#include <QNetworkReply>
#include <QString>
#include <optional>

namespace velto {

// The network failed before a complete HTTP response arrived (refused, reset, timed out, ...).
struct TransportError {
  QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;
  QString message;

  QString description() const { return message; }
  bool operator==(const TransportError&) const = default;

  // The reply's failure when it is the network's own, not one that mirrors an HTTP status.
  static std::optional<TransportError> of(const QNetworkReply& reply);
};

}  // namespace velto
