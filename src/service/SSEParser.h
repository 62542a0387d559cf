#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

#include "service/StreamLimits.h"

namespace velto {

// The event kinds of the completion stream; keepAlive stands for comment lines.
enum class SSEEventType { session, message, thinking, edits, usage, error, done, keepAlive };

QString rawValue(SSEEventType type);
// The kind with this name on the wire, exactly (case matters); nothing for any other name.
std::optional<SSEEventType> sseEventType(QStringView name);
std::optional<SSEEventType> sseEventType(QByteArrayView utf8Name);

// Assembles Server-Sent Events from lines that arrive already trimmed, as UTF-8 bytes. An
// event's data stays bytes until it is complete. One per response body. Data that would grow
// past maxEventBytes is never held: the parser frees the pending event and takes no more lines.
class SSEParser {
 public:
  using Handler = std::function<void(SSEEventType, const std::optional<QByteArray>&)>;

  explicit SSEParser(Handler onEvent, qsizetype maxEventBytes = StreamLimits::kEventBytes)
      : onEvent(std::move(onEvent)), maxEventBytes_(maxEventBytes) {}

  void parseLine(QByteArrayView utf8Line);
  void parseLine(QStringView line) { parseLine(QByteArrayView(line.toUtf8())); }
  void dispatchEvent();

  bool isOverLimit() const { return overLimit_; }
  // The bytes the pending event's data holds allocated.
  qsizetype heldBytes() const { return eventData.capacity(); }

  std::optional<QByteArray> eventType;  // the pending event's name (UTF-8)
  QByteArray eventData;                 // its data lines joined by line feeds (UTF-8)
  Handler onEvent;

 private:
  std::optional<SSEEventType> kind_;  // the pending event's kind, when its name is known
  qsizetype maxEventBytes_;
  bool overLimit_ = false;
};

}  // namespace velto
