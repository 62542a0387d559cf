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
  // The network's code by name and number, with the message:
  // `TransportError(TimeoutError (4), "The request timed out.")`.
  QString debugDescription() const;
  bool operator==(const TransportError&) const = default;

  // The reply's failure when it is the network's own, not one that mirrors an HTTP status. A
  // transfer that stood still for the request's time-out is timedOut(); a connection that ended
  // before the whole answer, however Qt names it, is connectionLost().
  static std::optional<TransportError> of(const QNetworkReply& reply);

  static TransportError timedOut();
  static TransportError connectionLost();
  // The request was given up on this side: its client went while it was in flight.
  static TransportError cancelled();
};

}  // namespace velto
