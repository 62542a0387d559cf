/*
 * Sends the voice and voice-builder requests through the backend client and turns each response
 * into a Result. Each method builds a BackendRequest from a method, a path and an optional JSON
 * body, then awaits the client's send. Operations with a payload decode a typed response through
 * their status table and return one field of its data. Operations with nothing to return only
 * check the status. The per-operation tables decide how 400, 404 and 500 are reported.
 */
#include "data/VoiceEndpoints.h"

#include "service/BackendAPIClient.h"
#include "service/StatusTable.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

// One status table per operation; only the field values differ. A table without
// invalidRequestOn400 reports a 400 as an unexpected status, and one without notFound does the
// same for a 404.
const StatusTable kFetchVoices{.serverErrorFallback = u"Failed to retrieve voices"_s};
const StatusTable kFetchVoiceBuilders{.serverErrorFallback =
                                          u"Failed to retrieve voice builders"_s};
const StatusTable kCreateVoiceBuilder{.serverErrorFallback = u"Failed to create voice builder"_s};
const StatusTable kGenerateVoice{.invalidRequestOn400 = true,
                                 .serverErrorFallback = u"Failed to generate voice"_s};
const StatusTable kUpdateVoiceBuilder{.invalidRequestOn400 = true,
                                      .serverErrorFallback = u"Failed to update voice builder"_s};
const StatusTable kUpdateVoice{.invalidRequestOn400 = true,
                               .serverErrorFallback = u"Failed to update voice"_s};
// Only the two deletions name a not-found text, so only they report a 404 as not found.
const StatusTable kDeleteVoice{.invalidRequestOn400 = true,
                               .notFound = u"Voice not found"_s,
                               .serverErrorFallback = u"Failed to delete voice"_s};
const StatusTable kDeleteVoiceBuilder{.invalidRequestOn400 = true,
                                      .notFound = u"Voice builder not found"_s,
                                      .serverErrorFallback = u"Failed to delete voice builder"_s};

// A request without a body carries nullopt; the two GETs and createVoiceBuilder pass none. The
// path is wrapped in ApiPath.
BackendRequest makeRequest(QByteArray method, const QString& path,
                           std::optional<QJsonObject> body = std::nullopt) {
  return BackendRequest{std::move(method), ApiPath(path), std::move(body)};
}

}  // namespace

QCoro::Task<Result<QList<Voice>>> VoiceEndpoints::fetchVoices() {
  BackendRequest request = makeRequest("GET"_ba, u"/voice"_s);
  const auto response = co_await backend_.send(std::move(request));
  auto decoded = decodeResponse<VoicesResponse>(response, kFetchVoices);
  // A status or decoding failure is passed on unchanged; on success, only the voices list from the
  // response's data is returned.
  if (!decoded) co_return fail(decoded.error());
  co_return std::move(decoded->data.voices);
}

QCoro::Task<Result<QList<VoiceBuilder>>> VoiceEndpoints::fetchVoiceBuilders() {
  BackendRequest request = makeRequest("GET"_ba, u"/voice-builder"_s);
  const auto response = co_await backend_.send(std::move(request));
  auto decoded = decodeResponse<VoiceBuilderResponse>(response, kFetchVoiceBuilders);
  if (!decoded) co_return fail(decoded.error());
  co_return std::move(decoded->data.voiceBuilders);
}

QCoro::Task<Result<QString>> VoiceEndpoints::createVoiceBuilder() {
  // POST with no body; only the id from the response's data is kept.
  BackendRequest request = makeRequest("POST"_ba, u"/voice-builder"_s);
  const auto response = co_await backend_.send(std::move(request));
  auto decoded = decodeResponse<CreateVoiceBuilderResponse>(response, kCreateVoiceBuilder);
  if (!decoded) co_return fail(decoded.error());
  co_return std::move(decoded->data.voiceBuilderId);
}

QCoro::Task<Result<QString>> VoiceEndpoints::generateVoice(QString voiceBuilderId) {
  BackendRequest request = makeRequest("POST"_ba, u"/voice-builder/generate"_s,
                                       GenerateVoiceRequest{std::move(voiceBuilderId)}.toJson());
  const auto response = co_await backend_.send(std::move(request));
  auto decoded = decodeResponse<GenerateVoiceResponse>(response, kGenerateVoice);
  if (!decoded) co_return fail(decoded.error());
  co_return std::move(decoded->data.voiceGroupId);
}

QCoro::Task<Result<>> VoiceEndpoints::updateVoiceBuilder(QString voiceBuilderId,
                                                         std::optional<QString> name,
                                                         std::optional<RawData> rawData) {
  // Name and raw data stay optional here; UpdateVoiceBuilderRequest::toJson decides how absent
  // ones appear in the JSON.
  const UpdateVoiceBuilderRequest body{std::move(voiceBuilderId), std::move(name),
                                       std::move(rawData)};
  BackendRequest request = makeRequest("PATCH"_ba, u"/voice-builder"_s, body.toJson());
  const auto response = co_await backend_.send(std::move(request));
  // Nothing to decode, so only the status is checked against the table.
  co_return checkResponse(response, kUpdateVoiceBuilder);
}

QCoro::Task<Result<>> VoiceEndpoints::updateVoice(QString voiceVersionId, RawData rawData) {
  const UpdateVoiceRequest body{std::move(voiceVersionId), std::move(rawData)};
  BackendRequest request = makeRequest("PATCH"_ba, u"/voice"_s, body.toJson());
  const auto response = co_await backend_.send(std::move(request));
  co_return checkResponse(response, kUpdateVoice);
}

QCoro::Task<Result<>> VoiceEndpoints::deleteVoice(QString voiceVersionId) {
  BackendRequest request =
      makeRequest("DELETE"_ba, u"/voice"_s, DeleteVoiceRequest{std::move(voiceVersionId)}.toJson());
  const auto response = co_await backend_.send(std::move(request));
  co_return checkResponse(response, kDeleteVoice);
}

QCoro::Task<Result<>> VoiceEndpoints::deleteVoiceBuilder(QString voiceBuilderId) {
  BackendRequest request =
      makeRequest("DELETE"_ba, u"/voice-builder"_s,
                  DeleteVoiceBuilderRequest{std::move(voiceBuilderId)}.toJson());
  const auto response = co_await backend_.send(std::move(request));
  co_return checkResponse(response, kDeleteVoiceBuilder);
}

}  // namespace velto
