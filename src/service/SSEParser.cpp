#include "service/SSEParser.h"

#include <array>
#include <utility>

namespace velto {
namespace {

constexpr std::array<std::pair<SSEEventType, const char16_t*>, 8> kNames{{
    {SSEEventType::session, u"session"},
    {SSEEventType::message, u"message"},
    {SSEEventType::thinking, u"thinking"},
    {SSEEventType::edits, u"edits"},
    {SSEEventType::usage, u"usage"},
    {SSEEventType::error, u"error"},
    {SSEEventType::done, u"done"},
    {SSEEventType::keepAlive, u""},
}};

// Tabs and every Unicode space separator; line breaks are not trimmed here.
bool isBlank(QChar c) {
  return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimBlanks(QStringView text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isBlank(text[begin]))
    ++begin;
  while (end > begin && isBlank(text[end - 1]))
    --end;
  return text.sliced(begin, end - begin);
}

}  // namespace

QString rawValue(SSEEventType type) {
  for (const auto& [kind, name] : kNames) {
    if (kind == type) return QString::fromUtf16(name);
  }
  return {};
}

std::optional<SSEEventType> sseEventType(QStringView name) {
  for (const auto& [kind, raw] : kNames) {
    if (name == QStringView(raw)) return kind;
  }
  return std::nullopt;
}

void SSEParser::parseLine(QStringView line) {
  if (line.startsWith(u':')) {
    if (onEvent) onEvent(SSEEventType::keepAlive, std::nullopt);
  } else if (line.startsWith(u"event:")) {
    eventType = trimBlanks(line.sliced(6)).toString();
  } else if (line.startsWith(u"data:")) {
    if (!eventData.isEmpty()) eventData += u'\n';
    eventData += trimBlanks(line.sliced(5));
  } else if (line.isEmpty() && !eventData.isEmpty()) {
    dispatchEvent();
    eventType.reset();
    eventData.clear();
  }
}

void SSEParser::dispatchEvent() {
  if (!eventType) return;
  const auto type = sseEventType(*eventType);
  if (!type) return;
  if (onEvent) onEvent(*type, eventData.toUtf8());
}

}  // namespace velto
