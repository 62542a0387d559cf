/*
 * Converts voice and voice-builder records between the backend's JSON and the structs declared in
 * the header. Each fromJson reads its fields through a json::ObjectReader with required or
 * optional and returns reader.finish on the built value, so finish decides the Result. The free
 * "raw_data" object is mapped member by member through readRawValue and written back through
 * writeRawValue, and members that readRawValue rejects are dropped on reading. The request types
 * only write JSON and are never read back.
 */
#include "data/VoiceRecords.h"

#include <QJsonArray>
#include <QVariant>

#include "core/Json.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

// Yields nullopt for null, object and undefined values, and for an array holding any non-string
// element, so readRawData skips that key.
std::optional<RawValue> readRawValue(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::String:
      return value.toString();
    case QJsonValue::Double:
      // Qt's parser keeps whole numbers in the 64-bit range as integers.
      if (value.toVariant().typeId() == QMetaType::LongLong) return value.toInteger();
      // Any other number, such as 2.5, is kept as a double.
      return value.toDouble();
    case QJsonValue::Bool:
      return value.toBool();
    case QJsonValue::Array: {
      QStringList texts;
      for (const QJsonValue& element : value.toArray()) {
        // One non-string element rejects the whole array rather than trimming it, so ["a", 1]
        // drops the key.
        if (!element.isString()) return std::nullopt;
        texts.append(element.toString());
      }
      return texts;
    }
    default:
      return std::nullopt;
  }
}

QJsonValue writeRawValue(const RawValue& value) {
  return std::visit(
      [](const auto& v) -> QJsonValue {
        // QStringList has no QJsonValue constructor, so it goes through QJsonArray; the other four
        // alternatives map onto QJsonValue constructors directly.
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QStringList>) {
          return QJsonArray::fromStringList(v);
        } else {
          return QJsonValue(v);
        }
      },
      value);
}

// An absent value becomes an explicit JSON null instead of leaving the key out.
QJsonValue optionalRawData(const std::optional<RawData>& rawData) {
  return rawData ? QJsonValue(writeRawData(*rawData)) : QJsonValue(QJsonValue::Null);
}

}  // namespace

// QJsonObject iterates its keys in sorted order, and the QMap keeps them sorted as well.
RawData readRawData(const QJsonObject& object) {
  RawData rawData;
  for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
    if (auto value = readRawValue(it.value())) rawData.insert(it.key(), std::move(*value));
  }
  return rawData;
}

QJsonObject writeRawData(const RawData& rawData) {
  QJsonObject object;
  for (auto it = rawData.constBegin(); it != rawData.constEnd(); ++it)
    object.insert(it.key(), writeRawValue(it.value()));
  return object;
}

Result<Voice> Voice::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  // Designated initializers run in order, so the reader sees the keys in this sequence; rawData
  // starts empty and is filled below.
  Voice voice{
      .id = reader.required<QString>(u"id"_s),
      .userId = reader.required<QString>(u"user_id"_s),
      .voiceGroupId = reader.required<QString>(u"voice_group_id"_s),
      .version = reader.required<qint64>(u"version"_s),
      .createdAt = reader.required<QString>(u"created_at"_s),
      .updatedAt = reader.required<QString>(u"updated_at"_s),
      .deletedAt = reader.optional<QString>(u"deleted_at"_s),
      .rawData = {},
      .voiceBuilderId = reader.required<QString>(u"voice_builder_id"_s),
  };
  // For a voice, "raw_data" is read with required, while a builder may lack it.
  voice.rawData = readRawData(reader.required<QJsonObject>(u"raw_data"_s));
  return reader.finish(std::move(voice));
}

QJsonObject Voice::toJson() const {
  QJsonObject object;
  object.insert(u"id"_s, id);
  object.insert(u"user_id"_s, userId);
  object.insert(u"voice_group_id"_s, voiceGroupId);
  object.insert(u"version"_s, version);
  object.insert(u"created_at"_s, createdAt);
  object.insert(u"updated_at"_s, updatedAt);
  json::insertOptional(object, u"deleted_at"_s, deletedAt);
  object.insert(u"voice_builder_id"_s, voiceBuilderId);
  object.insert(u"raw_data"_s, writeRawData(rawData));
  return object;
}

Result<VoiceBuilder> VoiceBuilder::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  VoiceBuilder builder{
      .id = reader.required<QString>(u"id"_s),
      .userId = reader.required<QString>(u"user_id"_s),
      .createdAt = reader.required<QString>(u"created_at"_s),
      .updatedAt = reader.required<QString>(u"updated_at"_s),
      .deletedAt = reader.optional<QString>(u"deleted_at"_s),
      .rawData = {},
  };
  // Without "raw_data", builder.rawData stays nullopt, which toJson then writes as null.
  if (auto rawData = reader.optional<QJsonObject>(u"raw_data"_s)) {
    builder.rawData = readRawData(*rawData);
  }
  return reader.finish(std::move(builder));
}

QJsonObject VoiceBuilder::toJson() const {
  QJsonObject object;
  object.insert(u"id"_s, id);
  object.insert(u"user_id"_s, userId);
  object.insert(u"created_at"_s, createdAt);
  object.insert(u"updated_at"_s, updatedAt);
  json::insertOptional(object, u"deleted_at"_s, deletedAt);
  object.insert(u"raw_data"_s, optionalRawData(rawData));
  return object;
}

Result<VoicesData> VoicesData::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  VoicesData data{.voices = reader.required<QList<Voice>>(u"voices"_s)};
  return reader.finish(std::move(data));
}

Result<VoiceBuilderData> VoiceBuilderData::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  VoiceBuilderData data{.voiceBuilders = reader.required<QList<VoiceBuilder>>(u"voice_builders"_s)};
  return reader.finish(std::move(data));
}

Result<CreateVoiceBuilderData> CreateVoiceBuilderData::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  // This response's key is camelCase, unlike the snake_case keys of the other payloads.
  CreateVoiceBuilderData data{.voiceBuilderId = reader.required<QString>(u"voiceBuilderId"_s)};
  return reader.finish(std::move(data));
}

Result<GenerateVoiceData> GenerateVoiceData::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  GenerateVoiceData data{.voiceGroupId = reader.required<QString>(u"voice_group_id"_s)};
  return reader.finish(std::move(data));
}

QJsonObject GenerateVoiceRequest::toJson() const {
  QJsonObject object;
  object.insert(u"voiceBuilderId"_s, voiceBuilderId);
  return object;
}

QJsonObject UpdateVoiceBuilderRequest::toJson() const {
  QJsonObject object;
  object.insert(u"voiceBuilderId"_s, voiceBuilderId);
  json::insertOptional(object, u"name"_s, name);
  // An absent rawData is written as null.
  object.insert(u"raw_data"_s, optionalRawData(rawData));
  return object;
}

QJsonObject UpdateVoiceRequest::toJson() const {
  QJsonObject object;
  object.insert(u"voiceVersionId"_s, voiceVersionId);
  // Always written as an object, which is empty when rawData has no members.
  object.insert(u"raw_data"_s, writeRawData(rawData));
  return object;
}

QJsonObject DeleteVoiceRequest::toJson() const {
  QJsonObject object;
  object.insert(u"voiceVersionId"_s, voiceVersionId);
  return object;
}

QJsonObject DeleteVoiceBuilderRequest::toJson() const {
  QJsonObject object;
  object.insert(u"voiceBuilderId"_s, voiceBuilderId);
  return object;
}

}  // namespace velto
