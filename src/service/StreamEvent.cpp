#include "service/StreamEvent.h"

#include "core/Json.h"

using namespace Qt::Literals::StringLiterals;

namespace velto {
namespace {

QString key(const char* name) {
  return QString::fromLatin1(name);
}

// The records whose only key is one string.
template <class Record, QString Record::*field>
Result<Record> decodeSingleString(const QJsonValue& value, QLatin1StringView name) {
  json::ObjectReader reader(value);
  Record record;
  record.*field = reader.required<QString>(name);
  return reader.finish(std::move(record));
}

}  // namespace

Result<StreamingEdit> StreamingEdit::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  StreamingEdit edit{
      .operation = reader.required<QString>("operation"_L1),
      .position = reader.optional<QString>("position"_L1),
      .id = reader.optional<QString>("id"_L1),
      .formatSameAs = reader.optional<QString>("formatSameAs"_L1),
      .text = reader.optional<QString>("text"_L1),
      .reason = reader.required<QString>("reason"_L1),
      .dbId = reader.optional<QString>("dbId"_L1),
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
                                                                                "chatSessionId"_L1);
}
QJsonObject StreamingSession::toJson() const {
  return {{key("chatSessionId"), chatSessionId}};
}

Result<StreamingMessageDelta> StreamingMessageDelta::fromJson(const QJsonValue& value) {
  return decodeSingleString<StreamingMessageDelta, &StreamingMessageDelta::delta>(value,
                                                                                  "delta"_L1);
}
QJsonObject StreamingMessageDelta::toJson() const {
  return {{key("delta"), delta}};
}

Result<StreamingThinkingDelta> StreamingThinkingDelta::fromJson(const QJsonValue& value) {
  return decodeSingleString<StreamingThinkingDelta, &StreamingThinkingDelta::delta>(value,
                                                                                    "delta"_L1);
}
QJsonObject StreamingThinkingDelta::toJson() const {
  return {{key("delta"), delta}};
}

Result<StreamingError> StreamingError::fromJson(const QJsonValue& value) {
  return decodeSingleString<StreamingError, &StreamingError::message>(value, "message"_L1);
}
QJsonObject StreamingError::toJson() const {
  return {{key("message"), message}};
}

Result<StreamingEditsPayload> StreamingEditsPayload::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  StreamingEditsPayload payload{.edits = reader.required<QList<StreamingEdit>>("edits"_L1)};
  return reader.finish(std::move(payload));
}
QJsonObject StreamingEditsPayload::toJson() const {
  return {{key("edits"), json::encode(edits)}};
}

Result<StreamingUsage> StreamingUsage::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  StreamingUsage usage{
      .inputTokens = reader.required<qint64>("inputTokens"_L1),
      .outputTokens = reader.required<qint64>("outputTokens"_L1),
  };
  return reader.finish(usage);
}
QJsonObject StreamingUsage::toJson() const {
  return {{key("inputTokens"), inputTokens}, {key("outputTokens"), outputTokens}};
}

}  // namespace velto
