#include "VoiceStandIn.h"

#include <QJsonArray>
#include <algorithm>

namespace velto::standin {
namespace {

QJsonObject* findById(std::vector<QJsonObject>& records, const QString& id) {
  for (QJsonObject& record : records) {
    if (record.value("id").toString() == id) return &record;
  }
  return nullptr;
}

// Given keys win; the others stay.
QJsonObject merged(QJsonObject rawData, const QJsonObject& changes) {
  for (auto it = changes.begin(); it != changes.end(); ++it)
    rawData.insert(it.key(), it.value());
  return rawData;
}

QJsonArray array(const std::vector<QJsonObject>& records) {
  QJsonArray array;
  for (const QJsonObject& record : records)
    array.append(record);
  return array;
}

}  // namespace

void VoiceStandIn::installRoutes(const UserRoute& on) {
  on("GET", "/api/v1/voice",
     [this](const std::string& user, const httplib::Request&, httplib::Response& res) {
       std::lock_guard lock(mutex_);
       replyData(res, 200, "voices", array(users_[user].voices));
     });

  on("GET", "/api/v1/voice-builder",
     [this](const std::string& user, const httplib::Request&, httplib::Response& res) {
       std::lock_guard lock(mutex_);
       replyData(res, 200, "voice_builders", array(users_[user].builders));
     });

  on("POST", "/api/v1/voice-builder",
     [this](const std::string& user, const httplib::Request&, httplib::Response& res) {
       const QString now = timestampNow();
       const QJsonObject builder{{"id", newUuid()},
                                 {"user_id", QString::fromStdString(user)},
                                 {"created_at", now},
                                 {"updated_at", now},
                                 {"deleted_at", QJsonValue::Null},
                                 {"raw_data", QJsonObject()}};
       std::lock_guard lock(mutex_);
       users_[user].builders.push_back(builder);
       replyData(res, 200, "voiceBuilderId", builder.value("id"));
     });

  on("POST", "/api/v1/voice-builder/generate",
     [this](const std::string& user, const httplib::Request& req, httplib::Response& res) {
       generate(user, req, res);
     });

  on("PATCH", "/api/v1/voice-builder",
     [this](const std::string& user, const httplib::Request& req, httplib::Response& res) {
       updateBuilder(user, req, res);
     });

  on("PATCH", "/api/v1/voice",
     [this](const std::string& user, const httplib::Request& req, httplib::Response& res) {
       updateVoice(user, req, res);
     });

  on("DELETE", "/api/v1/voice",
     [this](const std::string& user, const httplib::Request& req, httplib::Response& res) {
       remove(&Voices::voices, "voiceVersionId", "Voice not found", user, req, res);
     });

  on("DELETE", "/api/v1/voice-builder",
     [this](const std::string& user, const httplib::Request& req, httplib::Response& res) {
       remove(&Voices::builders, "voiceBuilderId", "Voice builder not found", user, req, res);
     });
}

void VoiceStandIn::generate(const std::string& user, const httplib::Request& req,
                            httplib::Response& res) {
  const auto body = objectBody(req);
  const QString builderId = body ? body->value("voiceBuilderId").toString() : QString();
  if (builderId.isEmpty()) {
    replyApiError(res, 400, "INVALID_REQUEST", "voiceBuilderId is required");
    return;
  }
  std::lock_guard lock(mutex_);
  Voices& voices = users_[user];
  const QJsonObject* builder = findById(voices.builders, builderId);
  if (!builder) {
    replyApiError(res, 400, "INVALID_REQUEST", "Voice builder not found");
    return;
  }
  // A builder generates versions of one voice group.
  QString groupId = newUuid();
  qint64 version = 1;
  for (const QJsonObject& voice : voices.voices) {
    if (voice.value("voice_builder_id").toString() != builderId) continue;
    groupId = voice.value("voice_group_id").toString();
    version = std::max(version, voice.value("version").toInteger() + 1);
  }
  const QString now = timestampNow();
  QJsonObject rawData = builder->value("raw_data").toObject();
  voices.voices.push_back({{"id", newUuid()},
                           {"user_id", QString::fromStdString(user)},
                           {"voice_group_id", groupId},
                           {"version", version},
                           {"created_at", now},
                           {"updated_at", now},
                           {"deleted_at", QJsonValue::Null},
                           {"raw_data", rawData},
                           {"voice_builder_id", builderId}});
  replyData(res, 200, "voice_group_id", groupId);
}

void VoiceStandIn::updateBuilder(const std::string& user, const httplib::Request& req,
                                 httplib::Response& res) {
  const auto body = objectBody(req);
  const QString id = body ? body->value("voiceBuilderId").toString() : QString();
  const QJsonValue name = body ? body->value("name") : QJsonValue();
  const QJsonValue rawData = body ? body->value("raw_data") : QJsonValue();
  if (id.isEmpty() || !(name.isUndefined() || name.isString()) ||
      !(rawData.isObject() || rawData.isNull())) {
    replyApiError(res, 400, "INVALID_REQUEST", "Invalid voice builder update");
    return;
  }
  std::lock_guard lock(mutex_);
  QJsonObject* builder = findById(users_[user].builders, id);
  if (!builder) {
    replyApiError(res, 400, "INVALID_REQUEST", "Voice builder not found");
    return;
  }
  QJsonObject changes = rawData.toObject();
  if (name.isString()) changes.insert("name", name);
  builder->insert("raw_data", merged(builder->value("raw_data").toObject(), changes));
  builder->insert("updated_at", timestampNow());
  replyData(res, 200, "success", true);
}

void VoiceStandIn::updateVoice(const std::string& user, const httplib::Request& req,
                               httplib::Response& res) {
  const auto body = objectBody(req);
  const QString id = body ? body->value("voiceVersionId").toString() : QString();
  const QJsonValue rawData = body ? body->value("raw_data") : QJsonValue();
  if (id.isEmpty() || !rawData.isObject()) {
    replyApiError(res, 400, "INVALID_REQUEST", "Invalid voice update");
    return;
  }
  std::lock_guard lock(mutex_);
  QJsonObject* voice = findById(users_[user].voices, id);
  if (!voice) {
    replyApiError(res, 400, "INVALID_REQUEST", "Voice not found");
    return;
  }
  voice->insert("raw_data", merged(voice->value("raw_data").toObject(), rawData.toObject()));
  voice->insert("updated_at", timestampNow());
  replyData(res, 200, "success", true);
}

void VoiceStandIn::remove(std::vector<QJsonObject> Voices::*list, const char* idKey,
                          const char* notFound, const std::string& user,
                          const httplib::Request& req, httplib::Response& res) {
  const auto body = objectBody(req);
  const QString id = body ? body->value(idKey).toString() : QString();
  if (id.isEmpty()) {
    replyApiError(res, 400, "INVALID_REQUEST", std::string(idKey) + " is required");
    return;
  }
  std::lock_guard lock(mutex_);
  std::vector<QJsonObject>& records = users_[user].*list;
  if (!findById(records, id)) {
    replyApiError(res, 404, "NOT_FOUND", notFound);
    return;
  }
  std::erase_if(records, [&](const QJsonObject& record) { return record.value("id") == id; });
  replyData(res, 200, "success", true);
}

void VoiceStandIn::seed(const std::string& userId, const QJsonObject& userSeed) {
  const QStringList times{"created_at", "updated_at"};
  auto voices = seedRecords(userId, userSeed, "voices", times);
  auto builders = seedRecords(userId, userSeed, "voice_builders", times);
  for (QJsonObject& voice : voices) {
    if (!voice.contains("voice_group_id")) voice.insert("voice_group_id", newUuid());
    if (!voice.contains("version")) voice.insert("version", 1);
    if (!voice.contains("raw_data")) voice.insert("raw_data", QJsonObject());
    if (!voice.contains("voice_builder_id")) voice.insert("voice_builder_id", newUuid());
  }
  std::lock_guard lock(mutex_);
  Voices& mine = users_[userId];
  mine.voices.insert(mine.voices.end(), voices.begin(), voices.end());
  mine.builders.insert(mine.builders.end(), builders.begin(), builders.end());
}

}  // namespace velto::standin
