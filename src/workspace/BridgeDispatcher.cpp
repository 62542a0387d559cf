/*
 * receive() parses the page's JSON text; a request with "method" and "id" goes to
 * handleBridgeRequest, a "reactReady" message to onReady, and anything else is dropped silently.
 * handleBridgeRequest builds a BridgeCall tied to this dispatcher and starts dispatchBridgeMethod,
 * which finds the handler by name and awaits it. Copies of a BridgeCall share one answered flag,
 * so the first reply or error from any copy is the only one sent. All output leaves through
 * outbox_.
 */
#include "workspace/BridgeDispatcher.h"

#include "core/Json.h"
#include "core/Log.h"
#include "workspace/LogLines.h"

using namespace Qt::StringLiterals;

namespace velto {

void BridgeCall::reply(const QJsonValue& result) const {
  // The answered flag is shared by every copy of the call; once the dispatcher is gone its
  // QPointer reads null and nothing is sent.
  if (!dispatcher_ || *answered_) return;
  *answered_ = true;
  QJsonObject message;
  message.insert(u"id"_s, id);
  message.insert(u"result"_s, result);
  dispatcher_->outbox_.post(message);
}

void BridgeCall::replyError(const QString& code, const QString& message) const {
  if (!dispatcher_ || *answered_) return;
  *answered_ = true;
  dispatcher_->sendBridgeError(id, code, message);
}

void BridgeCall::postEvent(const QString& type, const QJsonValue& payload) const {
  if (dispatcher_) dispatcher_->postEvent(type, payload);
}

BridgeDispatcher::BridgeDispatcher(Outbox& outbox, std::function<void()> onReady, QObject* parent)
    : QObject(parent), outbox_(outbox), onReady_(std::move(onReady)) {}

void BridgeDispatcher::addMethod(const QString& name, Handler handler) {
  methods_.append({name, std::move(handler)});
}

void BridgeDispatcher::receive(QByteArrayView json) {
  const auto parsed = json::parse(json, kMaxDepth);
  // Text that fails to parse, nests deeper than kMaxDepth or is not an object is dropped without a
  // reply.
  if (!parsed || !parsed->isObject()) return;
  const QJsonObject body = parsed->toObject();
  // Requests are tested first, so a message with "method" and "id" is a request even if it also
  // has a "type".
  if (body.contains("method"_L1) && body.contains("id"_L1)) {
    handleBridgeRequest(body);
  } else if (body.value("type"_L1) == "reactReady"_L1) {
    if (onReady_) onReady_();
  }
}

void BridgeDispatcher::handleBridgeRequest(const QJsonObject& body) {
  const QJsonValue method = body.value("method"_L1);
  const QJsonValue id = body.value("id"_L1);
  // Without a usable id no error reply can be addressed, so the message is only logged.
  if (!method.isString() || !id.isString()) {
    Log::write(workspace_log::bridgeMessageInvalid());
    return;
  }
  BridgeCall call;
  call.method = method.toString();
  call.id = id.toString();
  const auto params = body.constFind("params"_L1);
  // A "params" that is JSON null is kept as a present value.
  if (params != body.constEnd()) call.params = *params;
  call.dispatcher_ = this;
  Log::write(workspace_log::bridgeRequest(call.method, call.id));
  // Runs on its own: the task lives until its handler has answered.
  dispatchBridgeMethod(std::move(call));
}

QCoro::Task<> BridgeDispatcher::dispatchBridgeMethod(BridgeCall call) {
  Handler handler;
  // Linear scan in insertion order; the first entry with the name wins.
  for (const Method& method : std::as_const(methods_)) {
    if (method.name == call.method) {
      handler = method.handler;
      break;
    }
  }
  if (!handler) {
    call.replyError(u"UNKNOWN_METHOD"_s, u"Unknown method: "_s + call.method);
    co_return;
  }
  // The handler is a copy held by this task: its captures live as long as its work, whatever
  // happens to the table or the dispatcher meanwhile.
  const Result<> outcome = co_await handler(call);
  // If the handler already answered, this error reply is dropped by the shared flag.
  if (!outcome) call.replyError(u"INTERNAL_ERROR"_s, outcome.error().description());
}

void BridgeDispatcher::sendBridgeError(const QString& id, const QString& code,
                                       const QString& message) {
  QJsonObject error;
  error.insert(u"code"_s, code);
  error.insert(u"message"_s, message);
  QJsonObject reply;
  reply.insert(u"id"_s, id);
  reply.insert(u"error"_s, error);
  outbox_.post(reply);
}

void BridgeDispatcher::postEvent(const QString& type, const QJsonValue& payload) {
  QJsonObject event;
  event.insert(u"type"_s, type);
  event.insert(u"payload"_s, payload);
  outbox_.post(event);
}

}  // namespace velto
