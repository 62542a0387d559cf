#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

#include "core/Result.h"
#include "service/ResponseEnvelope.h"

namespace velto {

// The backend's free "raw_data" object of voices and builders, as the five kinds it may hold:
// text, integer, double, Boolean and list of texts. Members of any other kind are dropped on
// reading, so they never reach the map.
using RawValue = std::variant<QString, qint64, double, bool, QStringList>;
using RawData = QMap<QString, RawValue>;

RawData readRawData(const QJsonObject& object);
QJsonObject writeRawData(const RawData& rawData);

// One version of a voice. Equal, and hashed, by id alone.
struct Voice {
  QString id;
  QString userId;
  QString voiceGroupId;
  qint64 version = 0;
  QString createdAt;
  QString updatedAt;
  std::optional<QString> deletedAt;
  RawData rawData;
  QString voiceBuilderId;

  static Result<Voice> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
  bool operator==(const Voice& other) const { return id == other.id; }
};

inline size_t qHash(const Voice& voice, size_t seed = 0) {
  return qHash(voice.id, seed);
}

// An editable profile from which the backend generates voices. Equal, and hashed, by id and
// updatedAt: a builder whose content changed under the same timestamp still compares equal.
struct VoiceBuilder {
  QString id;
  QString userId;
  QString createdAt;
  QString updatedAt;
  std::optional<QString> deletedAt;
  std::optional<RawData> rawData;

  static Result<VoiceBuilder> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
  bool operator==(const VoiceBuilder& other) const {
    return id == other.id && updatedAt == other.updatedAt;
  }
};

inline size_t qHash(const VoiceBuilder& builder, size_t seed = 0) {
  return qHashMulti(seed, builder.id, builder.updatedAt);
}

// The payloads of the responses, each in its envelope. The key spellings are mixed on the wire:
// "voice_builders", "voiceBuilderId", "voice_group_id".
struct VoicesData {
  QList<Voice> voices;
  static Result<VoicesData> fromJson(const QJsonValue& value);
};

using VoicesResponse = ResponseEnvelope<VoicesData>;

struct VoiceBuilderData {
  QList<VoiceBuilder> voiceBuilders;
  static Result<VoiceBuilderData> fromJson(const QJsonValue& value);
};

using VoiceBuilderResponse = ResponseEnvelope<VoiceBuilderData>;

struct CreateVoiceBuilderData {
  QString voiceBuilderId;
  static Result<CreateVoiceBuilderData> fromJson(const QJsonValue& value);
};

using CreateVoiceBuilderResponse = ResponseEnvelope<CreateVoiceBuilderData>;

struct GenerateVoiceData {
  QString voiceGroupId;
  static Result<GenerateVoiceData> fromJson(const QJsonValue& value);
};

using GenerateVoiceResponse = ResponseEnvelope<GenerateVoiceData>;

// The request bodies: camelCase keys, except "raw_data".
struct GenerateVoiceRequest {
  QString voiceBuilderId;
  QJsonObject toJson() const;
};

// An absent rawData is written as null, not left out.
struct UpdateVoiceBuilderRequest {
  QString voiceBuilderId;
  std::optional<QString> name;
  std::optional<RawData> rawData;
  QJsonObject toJson() const;
};

struct UpdateVoiceRequest {
  QString voiceVersionId;
  RawData rawData;
  QJsonObject toJson() const;
};

struct DeleteVoiceRequest {
  QString voiceVersionId;
  QJsonObject toJson() const;
};

struct DeleteVoiceBuilderRequest {
  QString voiceBuilderId;
  QJsonObject toJson() const;
};

}  // namespace velto
