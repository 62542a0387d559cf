#include "platform/x11/KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include <QCoroDBusPendingCall>
#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QHash>

#include "core/Log.h"
#include "platform/SecretStoreError.h"
#include "platform/x11/LogLines.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

constexpr int kProbeTimeoutMs = 10'000;

struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};

// The finished signal reaches the awaiting coroutine through a queued connection, so the job
// must outlive its own signal: it is not auto-deleted but goes with deleteLater() afterwards.
template <class J>
using JobPtr = std::unique_ptr<J, DeleteLater>;

template <class J>
JobPtr<J> makeJob(const QString& service, const QString& key) {
  JobPtr<J> job(new J(service));
  job->setAutoDelete(false);
  job->setInsecureFallback(false);  // never a plain file
  job->setKey(key);
  return job;
}

QCoro::Task<> run(QKeychain::Job& job) {
  job.start();
  co_await qCoro(&job, &QKeychain::Job::finished);
}

// Whether something answers as the Secret Service on the session bus (started on demand when
// it is activatable).
QCoro::Task<bool> secretServiceAnswers() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    co_return false;
  }
  const QDBusMessage ping =
      QDBusMessage::createMethodCall(u"org.freedesktop.secrets"_s, u"/org/freedesktop/secrets"_s,
                                     u"org.freedesktop.DBus.Peer"_s, u"Ping"_s);
  const QDBusPendingCall call = bus.asyncCall(ping, kProbeTimeoutMs);
  const QDBusMessage reply = co_await call;
  co_return reply.type() == QDBusMessage::ReplyMessage;
}

// QtKeychain reports a missing session bus or Secret Service as OtherError with a message from
// the layers below; asking the bus tells it apart from a running service that failed.
QCoro::Task<bool> lacksSecretService(QKeychain::Error error) {
  if (error == QKeychain::NoBackendAvailable) {
    co_return true;
  }
  if (error != QKeychain::OtherError) {
    co_return false;
  }
  const bool answers = co_await secretServiceAnswers();
  co_return !answers;
}

// QtKeychain finds nothing in a locked keyring and says "not found": whether the Secret Service
// holds the key's item locked tells that apart from a key that holds nothing. The attributes
// are the ones QtKeychain stores its items under.
QCoro::Task<bool> heldLocked(QString service, QString key) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    co_return false;
  }
  QDBusMessage search =
      QDBusMessage::createMethodCall(u"org.freedesktop.secrets"_s, u"/org/freedesktop/secrets"_s,
                                     u"org.freedesktop.Secret.Service"_s, u"SearchItems"_s);
  [[maybe_unused]] static const QMetaType attributesType =
      qDBusRegisterMetaType<QMap<QString, QString>>();
  QMap<QString, QString> attributes;
  attributes.insert(u"user"_s, key);
  attributes.insert(u"server"_s, service);
  search << QVariant::fromValue(attributes);
  const QDBusPendingCall call = bus.asyncCall(search, kProbeTimeoutMs);
  const QDBusMessage reply = co_await call;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
    co_return false;
  }
  const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
  co_return !locked.isEmpty();
}

}  // namespace

struct KeychainSecretStore::State {
  QString service;
  bool inMemory = false;
  QHash<QString, QString> memory;

  // After a failed job: true when the store keeps secrets in memory (now or already), false
  // when the failure is a real one the caller must see.
  QCoro::Task<bool> switchesToMemoryAfter(QKeychain::Error error) {
    if (!inMemory) {
      const bool lacking = co_await lacksSecretService(error);
      if (!lacking) {
        co_return false;
      }
      if (!inMemory) {  // another operation may have switched meanwhile
        inMemory = true;
        Log::write(x11_log::sessionKeptInMemory());
      }
    }
    co_return true;
  }
};

KeychainSecretStore::KeychainSecretStore(QString service) : state_(std::make_shared<State>()) {
  state_->service = std::move(service);
}

KeychainSecretStore::~KeychainSecretStore() = default;

std::optional<QString> KeychainSecretStore::keptForThisRunOnly() const {
  if (!state_->inMemory) return std::nullopt;
  return u"No secret service available"_s;
}

QCoro::Task<Result<QString>> KeychainSecretStore::read(QString key) {
  const std::shared_ptr<State> state = state_;
  if (!state->inMemory) {
    const auto job = makeJob<QKeychain::ReadPasswordJob>(state->service, key);
    co_await run(*job);
    const QKeychain::Error error = job->error();
    if (error == QKeychain::NoError) {
      co_return Result<QString>(job->textData());
    }
    if (error == QKeychain::EntryNotFound) {
      const bool locked = co_await heldLocked(state->service, key);
      if (locked) {
        co_return fail(SecretStoreError{u"The keyring is locked"_s});
      }
      co_return Result<QString>();
    }
    const bool inMemory = co_await state->switchesToMemoryAfter(error);
    if (!inMemory) {
      co_return fail(SecretStoreError{job->errorString()});
    }
  }
  co_return Result<QString>(state->memory.value(key));
}

QCoro::Task<Result<>> KeychainSecretStore::write(QString key, QString secret) {
  if (secret.isEmpty()) {
    co_return co_await remove(std::move(key));
  }
  const std::shared_ptr<State> state = state_;
  if (!state->inMemory) {
    const auto job = makeJob<QKeychain::WritePasswordJob>(state->service, key);
    job->setTextData(secret);
    co_await run(*job);
    const QKeychain::Error error = job->error();
    if (error == QKeychain::NoError) {
      co_return Result<>();
    }
    const bool inMemory = co_await state->switchesToMemoryAfter(error);
    if (!inMemory) {
      co_return fail(SecretStoreError{job->errorString()});
    }
  }
  state->memory.insert(key, secret);
  co_return Result<>();
}

QCoro::Task<Result<>> KeychainSecretStore::remove(QString key) {
  const std::shared_ptr<State> state = state_;
  if (!state->inMemory) {
    const auto job = makeJob<QKeychain::DeletePasswordJob>(state->service, key);
    co_await run(*job);
    const QKeychain::Error error = job->error();
    if (error == QKeychain::NoError || error == QKeychain::EntryNotFound) {
      co_return Result<>();
    }
    const bool inMemory = co_await state->switchesToMemoryAfter(error);
    if (!inMemory) {
      co_return fail(SecretStoreError{job->errorString()});
    }
  }
  state->memory.remove(key);
  co_return Result<>();
}

}  // namespace velto
