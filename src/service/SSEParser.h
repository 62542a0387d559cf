#pragma once

#include <QByteArray>
#include <QByteArrayView>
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
std::optional<SSEEventType> sseEventType(QByteArrayView utf8Name);

// Assembles Server-Sent Events from lines that arrive already trimmed, as UTF-8 bytes. An
// event's data stays bytes until it is complete. One per response body.
class SSEParser {
 public:
  using Handler = std::function<void(SSEEventType, const std::optional<QByteArray>&)>;

  explicit SSEParser(Handler onEvent) : onEvent(std::move(onEvent)) {}

  void parseLine(QByteArrayView utf8Line);
  void parseLine(QStringView line) { parseLine(QByteArrayView(line.toUtf8())); }
  void dispatchEvent();

  std::optional<QByteArray> eventType;  // the pending event's name (UTF-8)
  QByteArray eventData;                 // its data lines joined by line feeds (UTF-8)
  Handler onEvent;

 private:
  std::optional<SSEEventType> kind_;  // the pending event's kind, when its name is known
};

}  // namespace velto
