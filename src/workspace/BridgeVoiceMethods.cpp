// The voice methods: each checks its params, calls one operation of the voice manager and lets
// its failure escape as "INTERNAL_ERROR". The lists' change events come from the manager's own
// notifications (BridgeEvents), never from here.
#include <QJsonArray>
#include <QPointer>

#include "data/VoiceManager.h"
#include "workspace/BridgeMethods.h"
#include "workspace/BridgeParams.h"
#include "workspace/PageRecords.h"

using namespace Qt::StringLiterals;

namespace velto {

namespace {

const QJsonValue kNull(QJsonValue::Null);

void replyInvalid(const BridgeCall& call, QLatin1StringView member) {
  call.replyError(u"INVALID_PARAMS"_s, u"Invalid parameters for "_s + member);
}

// The one string member of "params" that deleteVoiceBuilder, generateVoice and deleteVoice need.
std::optional<QString> stringMember(const BridgeCall& call, QStringView key) {
  const auto params = bridge::objectParams(call.params);
  return params ? bridge::readString(*params, key) : std::nullopt;
}

QJsonArray voiceRecords(const QList<Voice>& voices) {
  QJsonArray records;
  for (const Voice& voice : voices)
    records.append(voiceToDictionary(voice));
  return records;
}

QJsonArray builderRecords(const QList<VoiceBuilder>& builders) {
  QJsonArray records;
  for (const VoiceBuilder& builder : builders)
    records.append(voiceBuilderToDictionary(builder));
  return records;
}

}  // namespace

QCoro::Task<Result<>> BridgeMethods::handleVoicesGetAllVoices(BridgeCall call) {
  QPointer<BridgeMethods> self(this);
  VoiceManager& voices = services_.voices;
  // The load keeps its failure to itself: the page gets the list as held.
  co_await voices.loadVoices();
  if (!self) co_return Result<>();
  call.reply(voiceRecords(voices.voices()));
  co_return Result<>();
}

QCoro::Task<Result<>> BridgeMethods::handleVoicesGetAllVoiceBuilders(BridgeCall call) {
  QPointer<BridgeMethods> self(this);
  VoiceManager& voices = services_.voices;
  co_await voices.refreshVoiceBuilders();
  if (!self) co_return Result<>();
  call.reply(builderRecords(voices.voiceBuilders()));
  co_return Result<>();
}

QCoro::Task<Result<>> BridgeMethods::handleVoicesCreateVoiceBuilder(BridgeCall call) {
  const Result<QString> created = co_await services_.voices.createVoiceBuilder();
  if (!created) co_return fail(created.error());
  call.reply(*created);
  co_return Result<>();
}

QCoro::Task<Result<>> BridgeMethods::handleVoicesUpdateVoiceBuilder(BridgeCall call) {
  const auto params = bridge::objectParams(call.params);
  std::optional<QString> builderId = params ? bridge::readString(*params, u"id") : std::nullopt;
  const auto data = params ? bridge::readObject(*params, u"data") : std::nullopt;
  if (!builderId || !data) {
    replyInvalid(call, "updateVoiceBuilder"_L1);
    co_return Result<>();
  }
  // Inside "data" a name of another type and raw data that is no object are left out, not
  // refused; the raw data keeps only the kinds a builder holds.
  std::optional<QString> name = bridge::readString(*data, u"name");
  std::optional<RawData> rawData;
  if (const auto raw = bridge::readObject(*data, u"rawData")) rawData = readRawData(*raw);
  QString voiceBuilderId = std::move(*builderId);
  const Result<> updated = co_await services_.voices.updateVoiceBuilder(
      std::move(voiceBuilderId), std::move(name), std::move(rawData));
  if (!updated) co_return fail(updated.error());
  call.reply(kNull);
  co_return Result<>();
}

QCoro::Task<Result<>> BridgeMethods::handleVoicesDeleteVoiceBuilder(BridgeCall call) {
  std::optional<QString> builderId = stringMember(call, u"id");
  if (!builderId) {
    replyInvalid(call, "deleteVoiceBuilder"_L1);
    co_return Result<>();
  }
  QString voiceBuilderId = std::move(*builderId);
  const Result<> deleted = co_await services_.voices.deleteVoiceBuilder(std::move(voiceBuilderId));
  if (!deleted) co_return fail(deleted.error());
  call.reply(kNull);
  co_return Result<>();
}

QCoro::Task<Result<>> BridgeMethods::handleVoicesGenerateVoice(BridgeCall call) {
  std::optional<QString> builderId = stringMember(call, u"builderId");
  if (!builderId) {
    replyInvalid(call, "generateVoice"_L1);
    co_return Result<>();
  }
  QString voiceBuilderId = std::move(*builderId);
  const Result<QString> generated =
      co_await services_.voices.generateVoice(std::move(voiceBuilderId));
  if (!generated) co_return fail(generated.error());
  call.reply(*generated);
  co_return Result<>();
}

QCoro::Task<Result<>> BridgeMethods::handleVoicesUpdateVoice(BridgeCall call) {
  const auto params = bridge::objectParams(call.params);
  std::optional<QString> voiceId = params ? bridge::readString(*params, u"id") : std::nullopt;
  const auto data = params ? bridge::readObject(*params, u"data") : std::nullopt;
  const auto raw = data ? bridge::readObject(*data, u"rawData") : std::nullopt;
  if (!voiceId || !raw) {
    replyInvalid(call, "updateVoice"_L1);
    co_return Result<>();
  }
  QString voiceVersionId = std::move(*voiceId);
  RawData rawData = readRawData(*raw);
  const Result<> updated =
      co_await services_.voices.updateVoice(std::move(voiceVersionId), std::move(rawData));
  if (!updated) co_return fail(updated.error());
  call.reply(kNull);
  co_return Result<>();
}

QCoro::Task<Result<>> BridgeMethods::handleVoicesDeleteVoice(BridgeCall call) {
  std::optional<QString> voiceId = stringMember(call, u"id");
  if (!voiceId) {
    replyInvalid(call, "deleteVoice"_L1);
    co_return Result<>();
  }
  QString voiceVersionId = std::move(*voiceId);
  const Result<> deleted = co_await services_.voices.deleteVoice(std::move(voiceVersionId));
  if (!deleted) co_return fail(deleted.error());
  call.reply(kNull);
  co_return Result<>();
}

}  // namespace velto
