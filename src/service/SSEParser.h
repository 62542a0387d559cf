#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace velto {

// The event kinds of the completion stream; keepAlive stands for comment lines.
enum class SSEEventType { session, message, thinking, edits, usage, error, done, keepAlive };

QString rawValue(SSEEventType type);
// The kind with this name on the wire, exactly (case matters); nothing for any other name.
std::optional<SSEEventType> sseEventType(QStringView name);

// Assembles Server-Sent Events from lines that arrive already trimmed. One per response body.
class SSEParser {
 public:
  using Handler = std::function<void(SSEEventType, const std::optional<QByteArray>&)>;

  explicit SSEParser(Handler onEvent) : onEvent(std::move(onEvent)) {}

  void parseLine(QStringView line);
  void dispatchEvent();

  std::optional<QString> eventType;  // the pending event's name
  QString eventData;                 // its data lines joined by line feeds
  Handler onEvent;
};

}  // namespace velto
