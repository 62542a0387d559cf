// The bridge's intake of the page's messages: any bytes are checked, never crash, and a message
// gets at most one answer, carrying the id it came with.
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>

#include "core/Json.h"
#include "core/Log.h"
#include "workspace/BridgeDispatcher.h"

namespace {

class CountingOutbox final : public velto::Outbox {
 public:
  void post(const QJsonObject& message) override { messages.append(message); }
  QList<QJsonObject> messages;
};

QCoro::Task<velto::Result<>> echo(velto::BridgeCall call) {
  call.reply(call.params.value_or(QJsonValue()));
  co_return velto::Result<>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  velto::Log::Capture quiet;
  CountingOutbox outbox;
  int ready = 0;
  velto::BridgeDispatcher dispatcher(outbox, [&ready] { ++ready; });
  dispatcher.addMethod(QStringLiteral("echo"), echo);
  dispatcher.receive(bytes);

  if (outbox.messages.size() + ready > 1) __builtin_trap();
  if (!outbox.messages.isEmpty()) {
    const auto body = velto::json::parse(bytes, velto::BridgeDispatcher::kMaxDepth);
    if (!body || !body->isObject()) __builtin_trap();
    const QJsonValue id = body->toObject().value(QLatin1StringView("id"));
    if (!id.isString() || outbox.messages.first().value(QLatin1StringView("id")) != id) {
      __builtin_trap();
    }
  }
  return 0;
}
