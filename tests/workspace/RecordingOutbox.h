#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "workspace/BridgeDispatcher.h"

namespace velto::test {

// Keeps what the bridge posts, each message as compact JSON text (keys in Qt's order).
class RecordingOutbox final : public Outbox {
 public:
  void post(const QJsonObject& message) override {
    messages.append(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
  }
  QStringList messages;
};

// A JSON text in the form the outbox records, so that tables can be written by hand.
inline QString compact(const char* json) {
  return QString::fromUtf8(
      QJsonDocument::fromJson(QByteArray(json)).toJson(QJsonDocument::Compact));
}

}  // namespace velto::test
