#pragma once

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>
#include <optional>

#include "AccountFixture.h"
#include "RecordingOutbox.h"
#include "TestSupport.h"
#include "core/NotificationCenter.h"
#include "data/LibraryManager.h"
#include "data/VeltoHistoryManager.h"
#include "data/VoiceManager.h"
#include "service/UsageManager.h"
#include "workspace/BridgeDispatcher.h"
#include "workspace/BridgeEvents.h"
#include "workspace/BridgeMethods.h"

namespace velto::test {

// The bridge's methods as the program installs them, over the real managers against the
// stand-in, with a user signed in through the auth stand-in and a recording outbox.
class BridgeMethodsFixture : public AccountFixture {
 protected:
  // Signs the new user in from a stored session (as after an earlier run), with the members
  // of their seed (R"("folders":[...])"); the user has an e-mail but no display name.
  void launch(const std::string& userData = {}) {
    seedUser(userData);
    ASSERT_NO_FATAL_FAILURE(signInWithMethods());
    dispatcher = std::make_unique<BridgeDispatcher>(outbox, [] {});
    new BridgeEvents(*dispatcher, notifications, {*voices});
    methods->install(*dispatcher);
  }

  // A new user "writer@example.com" whose stand-in data holds the members of the seed.
  void seedUser(const std::string& userData,
                std::optional<std::string> displayName = std::nullopt) {
    userId = standIn.createUser({.email = "writer@example.com", .displayName = displayName});
    standIn.seed(R"({"users":{")" + userId + R"(":{)" + userData + "}}}");
  }

  // Signs the seeded user in from a stored session (as after an earlier run) and makes the
  // managers and the bridge's methods over the account, as the program does.
  void signInWithMethods() {
    storeSession(userId, QStringLiteral("writer@example.com"));
    launchAccount();
    waitUntilRestored();
    ASSERT_TRUE(account->isAuthenticated());
    usage = std::make_unique<UsageManager>(*backend, *account);
    history = std::make_unique<VeltoHistoryManager>(*backend, *account);
    voices = std::make_unique<VoiceManager>(*backend, *account, notifications);
    library = std::make_unique<LibraryManager>(*backend, *account);
    methods = std::make_unique<BridgeMethods>(BridgeMethodServices{
        *account, *usage, *history, *voices, *library, browser, notifications});
  }

  void TearDown() override {
    // Work still under way (a refresh after a sign-out) ends before the managers go.
    runQueued();
  }

  // Sends the request (params as JSON text; none: no "params" key) and waits for its answer;
  // the events it causes are left in the outbox after it.
  QJsonObject ask(const QString& method, const std::optional<QByteArray>& params = std::nullopt) {
    const QString id = QStringLiteral("r%1").arg(++requestCount);
    QByteArray body = R"({"method":")" + method.toUtf8() + R"(","id":")" + id.toUtf8() + '"';
    if (params) body += R"(,"params":)" + *params;
    body += '}';
    const qsizetype before = outbox.messages.size();
    dispatcher->receive(body);
    QJsonObject answer;
    const bool answered = QTest::qWaitFor(
        [&] {
          for (qsizetype i = before; i < outbox.messages.size(); ++i) {
            const QJsonObject message =
                QJsonDocument::fromJson(outbox.messages[i].toUtf8()).object();
            if (message.value(QStringLiteral("id")) == id && !message.contains(u"type")) {
              answer = message;
              return true;
            }
          }
          return false;
        },
        10000);
    EXPECT_TRUE(answered) << method.toStdString() << " was not answered";
    // Events go out on a later turn than the notification behind them.
    runQueued();
    return answer;
  }

  // The "result" of the answer, or "<code>: <message>" of an error reply.
  QJsonValue resultOf(const QString& method,
                      const std::optional<QByteArray>& params = std::nullopt) {
    const QJsonObject answer = ask(method, params);
    if (answer.contains(u"error")) {
      const QJsonObject error = answer.value(u"error").toObject();
      return error.value(u"code").toString() + QStringLiteral(": ") +
             error.value(u"message").toString();
    }
    return answer.value(u"result");
  }

  // The outbox from message `from` on, each as compact JSON.
  QStringList postedSince(qsizetype from) const { return outbox.messages.mid(from); }

  // Requests the stand-in received for the user's backend (not the auth service).
  size_t backendRequests() const {
    size_t count = 0;
    for (const auto& request : standIn.requests()) {
      count += request.path.starts_with("/api/v1/") ? 1 : 0;
    }
    return count;
  }

  // The body of the last request to this method and path, as compact JSON.
  QString lastBody(const std::string& method, const std::string& path) const {
    std::string body;
    for (const auto& request : standIn.requests()) {
      if (request.method == method && request.path == path) body = request.body;
    }
    return compact(body.c_str());
  }

  std::string userId;
  int requestCount = 0;
  NotificationCenter notifications;
  RecordingOutbox outbox;
  std::unique_ptr<UsageManager> usage;
  std::unique_ptr<VeltoHistoryManager> history;
  std::unique_ptr<VoiceManager> voices;
  std::unique_ptr<LibraryManager> library;
  std::unique_ptr<BridgeMethods> methods;
  std::unique_ptr<BridgeDispatcher> dispatcher;
};

// A JSON value written as the outbox writes it.
inline QString jsonText(const QJsonValue& value) {
  QJsonArray wrapper;
  wrapper.append(value);
  const QString text = QString::fromUtf8(QJsonDocument(wrapper).toJson(QJsonDocument::Compact));
  return text.mid(1, text.size() - 2);
}

}  // namespace velto::test
