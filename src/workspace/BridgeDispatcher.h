#pragma once

#include <QByteArrayView>
#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/Result.h"

namespace velto {

// Where the bridge's messages to the page go: replies, error replies and events, each one JSON
// object, delivered in the order posted.
class Outbox {
 public:
  virtual ~Outbox() = default;
  virtual void post(const QJsonObject& message) = 0;
};

class BridgeDispatcher;

// One request of the page as its method handler sees it. The answers go through the dispatcher
// while it exists and are dropped after it has gone (the page has gone with it); a request gets
// at most one answer, a reply or an error reply, and later ones are dropped.
class BridgeCall {
 public:
  QString method;
  QString id;
  // Absent when the request has no "params"; a JSON null is present.
  std::optional<QJsonValue> params;

  void reply(const QJsonValue& result) const;
  void replyError(const QString& code, const QString& message) const;
  // An event after the reply ("FOLDER_CREATED", ...).
  void postEvent(const QString& type, const QJsonValue& payload) const;
  bool answered() const { return *answered_; }

 private:
  friend class BridgeDispatcher;
  QPointer<BridgeDispatcher> dispatcher_;
  std::shared_ptr<bool> answered_ = std::make_shared<bool>(false);
};

// The native end of the page's bridge: takes each message's JSON text, checks it, answers the
// ready signal and runs each request's method in a task of its own, so answers may come in
// another order than the requests. It knows nothing of the page: everything it sends goes to the
// Outbox.
class BridgeDispatcher : public QObject {
  Q_OBJECT

 public:
  // Ends normally once it has answered (or chosen not to); a failure becomes the error reply
  // "INTERNAL_ERROR" with the error's description.
  using Handler = std::function<QCoro::Task<Result<>>(BridgeCall call)>;

  // How deep the page's messages may nest (the JSON parser's own limit): documents travel in
  // them.
  static constexpr int kMaxDepth = 1024;

  BridgeDispatcher(Outbox& outbox, std::function<void()> onReady, QObject* parent = nullptr);

  // Adds a method at the end of the table; the name is compared exactly, and the first entry
  // of a name wins.
  void addMethod(const QString& name, Handler handler);

  // The page's message, as the JSON text of what it posted.
  void receive(QByteArrayView json);

  // {"id", "error": {"code", "message"}}.
  void sendBridgeError(const QString& id, const QString& code, const QString& message);
  // {"type", "payload"}.
  void postEvent(const QString& type, const QJsonValue& payload);

 private:
  friend class BridgeCall;
  void handleBridgeRequest(const QJsonObject& body);
  QCoro::Task<> dispatchBridgeMethod(BridgeCall call);

  struct Method {
    QString name;
    Handler handler;
  };
  Outbox& outbox_;
  std::function<void()> onReady_;
  QList<Method> methods_;
};

}  // namespace velto
