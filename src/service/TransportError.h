#pragma once

#include <QNetworkReply>
#include <QString>

namespace velto {

// The network failed before a complete HTTP response arrived (refused, reset, timed out, ...).
struct TransportError {
  QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;
  QString message;

  QString description() const { return message; }
  bool operator==(const TransportError&) const = default;
};

}  // namespace velto
