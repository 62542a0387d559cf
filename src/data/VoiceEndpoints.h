#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

#include "core/Result.h"
#include "data/VoiceRecords.h"

namespace velto {

class BackendAPIClient;

// The voice and voice-builder requests, over the client's one request procedure. They only
// talk to the backend; VoiceManager applies their results.
class VoiceEndpoints {
 public:
  explicit VoiceEndpoints(BackendAPIClient& backend) : backend_(backend) {}

  QCoro::Task<Result<QList<Voice>>> fetchVoices();
  // In the backend's order.
  QCoro::Task<Result<QList<VoiceBuilder>>> fetchVoiceBuilders();
  // The new builder's id. The request has no body and no Content-Type.
  QCoro::Task<Result<QString>> createVoiceBuilder();
  // The generated voice group's id.
  QCoro::Task<Result<QString>> generateVoice(QString voiceBuilderId);
  QCoro::Task<Result<>> updateVoiceBuilder(QString voiceBuilderId, std::optional<QString> name,
                                           std::optional<RawData> rawData);
  QCoro::Task<Result<>> updateVoice(QString voiceVersionId, RawData rawData);
  // Deletions name their voice or builder in a JSON body.
  QCoro::Task<Result<>> deleteVoice(QString voiceVersionId);
  QCoro::Task<Result<>> deleteVoiceBuilder(QString voiceBuilderId);

 private:
  BackendAPIClient& backend_;
};

}  // namespace velto
