#include "service/SSEParser.h"

#include <array>
#include <utility>

#include "service/Utf8Scan.h"

namespace velto {
namespace {

// The event names the backend sends: a table of their own, not the enumerators' names.
struct Name {
  SSEEventType kind;
  const char16_t* text;
  QByteArrayView utf8;
};

constexpr std::array<Name, 8> kNames{{
    {SSEEventType::session, u"session", "session"},
    {SSEEventType::message, u"message", "message"},
    {SSEEventType::thinking, u"thinking", "thinking"},
    {SSEEventType::edits, u"edits", "edits"},
    {SSEEventType::usage, u"usage", "usage"},
    {SSEEventType::error, u"error", "error"},
    {SSEEventType::done, u"done", "done"},
    {SSEEventType::keepAlive, u"", ""},
}};
// The parser finds a kind's name at the kind's index.
static_assert([] {
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (static_cast<size_t>(kNames[i].kind) != i) return false;
  }
  return true;
}());

// Tabs and every Unicode space separator; line breaks are not trimmed here.
QByteArrayView trimBlanks(QByteArrayView text) {
  return utf8::trimmed(text, [](char32_t c) {
    if (c < 0x80) return c == u'\t' || c == u' ';
    return QChar::category(c) == QChar::Separator_Space;
  });
}

}  // namespace

QString rawValue(SSEEventType type) {
  for (const Name& name : kNames) {
    if (name.kind == type) return QString::fromUtf16(name.text);
  }
  return {};
}

std::optional<SSEEventType> sseEventType(QStringView name) {
  for (const Name& known : kNames) {
    if (name == QStringView(known.text)) return known.kind;
  }
  return std::nullopt;
}

std::optional<SSEEventType> sseEventType(QByteArrayView utf8Name) {
  for (const Name& known : kNames) {
    if (utf8Name == known.utf8) return known.kind;
  }
  return std::nullopt;
}

void SSEParser::parseLine(QByteArrayView line) {
  if (overLimit_) return;
  if (line.startsWith(':')) {
    if (onEvent) onEvent(SSEEventType::keepAlive, std::nullopt);
  } else if (line.startsWith("event:")) {
    const QByteArrayView name = trimBlanks(line.sliced(6));
    // The known names are static text; only an unknown one is copied.
    kind_ = sseEventType(name);
    const QByteArrayView known = kind_ ? kNames[static_cast<size_t>(*kind_)].utf8 : name;
    eventType = kind_ ? QByteArray::fromRawData(known.data(), known.size()) : name.toByteArray();
  } else if (line.startsWith("data:")) {
    const QByteArrayView data = trimBlanks(line.sliced(5));
    const qsizetype separator = eventData.isEmpty() ? 0 : 1;
    if (eventData.size() + separator + data.size() > maxEventBytes_) {
      overLimit_ = true;
      eventType.reset();
      kind_.reset();
      eventData = QByteArray();
      return;
    }
    if (separator) eventData.append('\n');
    eventData.append(data);
  } else if (line.isEmpty() && !eventData.isEmpty()) {
    dispatchEvent();
    eventType.reset();
    kind_.reset();
    eventData.resize(0);  // keeps its capacity for the next event
  }
}

void SSEParser::dispatchEvent() {
  if (kind_ && onEvent) onEvent(*kind_, eventData);
}

}  // namespace velto
