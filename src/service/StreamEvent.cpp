#include "service/StreamEvent.h"

#include "core/Json.h"

namespace velto {
namespace {

QString key(const char* name) {
  return QString::fromLatin1(name);
}

// The records whose only key is one string.
template <class Record, QString Record::*field>
Result<Record> decodeSingleString(const QJsonValue& value, const char* name) {
  json::ObjectReader reader(value);
  Record record;
  record.*field = reader.required<QString>(key(name));
  return reader.finish(std::move(record));
}

}  // namespace

Result<StreamingEdit> StreamingEdit::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  StreamingEdit edit{
      .operation = reader.required<QString>(key("operation")),
      .position = reader.optional<QString>(key("position")),
      .id = reader.optional<QString>(key("id")),
      .formatSameAs = reader.optional<QString>(key("formatSameAs")),
      .text = reader.optional<QString>(key("text")),
      .reason = reader.required<QString>(key("reason")),
      .dbId = reader.optional<QString>(key("dbId")),
  };
  return reader.finish(std::move(edit));
}

QJsonObject StreamingEdit::toJson() const {
  QJsonObject object{{key("operation"), operation}, {key("reason"), reason}};
  json::insertOptional(object, key("position"), position);
  json::insertOptional(object, key("id"), id);
  json::insertOptional(object, key("formatSameAs"), formatSameAs);
  json::insertOptional(object, key("text"), text);
  json::insertOptional(object, key("dbId"), dbId);
  return object;
}

Result<StreamingSession> StreamingSession::fromJson(const QJsonValue& value) {
  return decodeSingleString<StreamingSession, &StreamingSession::chatSessionId>(value,
                                                                                "chatSessionId");
}
QJsonObject StreamingSession::toJson() const {
  return {{key("chatSessionId"), chatSessionId}};
}

Result<StreamingMessageDelta> StreamingMessageDelta::fromJson(const QJsonValue& value) {
  return decodeSingleString<StreamingMessageDelta, &StreamingMessageDelta::delta>(value, "delta");
}
QJsonObject StreamingMessageDelta::toJson() const {
  return {{key("delta"), delta}};
}

Result<StreamingThinkingDelta> StreamingThinkingDelta::fromJson(const QJsonValue& value) {
  return decodeSingleString<StreamingThinkingDelta, &StreamingThinkingDelta::delta>(value, "delta");
}
QJsonObject StreamingThinkingDelta::toJson() const {
  return {{key("delta"), delta}};
}

Result<StreamingError> StreamingError::fromJson(const QJsonValue& value) {
  return decodeSingleString<StreamingError, &StreamingError::message>(value, "message");
}
QJsonObject StreamingError::toJson() const {
  return {{key("message"), message}};
}

Result<StreamingEditsPayload> StreamingEditsPayload::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  StreamingEditsPayload payload{.edits = reader.required<QList<StreamingEdit>>(key("edits"))};
  return reader.finish(std::move(payload));
}
QJsonObject StreamingEditsPayload::toJson() const {
  return {{key("edits"), json::encode(edits)}};
}

Result<StreamingUsage> StreamingUsage::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  StreamingUsage usage{
      .inputTokens = reader.required<qint64>(key("inputTokens")),
      .outputTokens = reader.required<qint64>(key("outputTokens")),
  };
  return reader.finish(usage);
}
QJsonObject StreamingUsage::toJson() const {
  return {{key("inputTokens"), inputTokens}, {key("outputTokens"), outputTokens}};
}

}  // namespace velto
