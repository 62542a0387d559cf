#include "app/UrlIntake.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QUrlQuery>
#include <cerrno>
#include <cstring>
#include <functional>

#include "app/LogLines.h"
#include "core/Instance.h"
#include "core/Log.h"
#include "platform/EventWaits.h"
#include "service/SignInCallback.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMaxMessageBytes = 8 * 1024;
constexpr qsizetype kMaxLinkBytes = kMaxMessageBytes - 1;  // and its line feed
const Log::Line kRefusedLongLink = app_log::linkTooLong(kMaxLinkBytes);
// The receiver's answer to each line it read.
const QByteArray kAnswer = QByteArrayLiteral("ok\n");
constexpr std::chrono::milliseconds kStartPoll{50};

const QString kNotAnswering = app_log::socketHeldButSilent();

// Waits on the event loop until `done` holds, asked again on each signal of the socket; false
// when the bound passed first.
QCoro::Task<bool> waitForSocket(QLocalSocket& socket, std::function<bool()> done,
                                std::chrono::milliseconds bound) {
  EventWaits waits;
  QObject context;  // ends the connections with this wait
  const auto check = [&waits] { waits.check(); };
  QObject::connect(&socket, &QLocalSocket::stateChanged, &context, check);
  QObject::connect(&socket, &QLocalSocket::errorOccurred, &context, check);
  QObject::connect(&socket, &QLocalSocket::bytesWritten, &context, check);
  QObject::connect(&socket, &QLocalSocket::readyRead, &context, check);
  const bool held = co_await waits.until(std::move(done), bound);
  co_return held;
}

// Connects to the server and waits until the connection is made or has failed. A server whose
// queue of connections is full keeps the socket connecting: it is aborted at the bound.
QCoro::Task<QLocalSocket::LocalSocketState> connectWithin(QLocalSocket& socket,
                                                          QString serverName) {
  socket.connectToServer(serverName);
  const std::function<bool()> settled = [&socket] {
    return socket.state() != QLocalSocket::ConnectingState;
  };
  const std::chrono::milliseconds bound = UrlIntake::kAnswerBound;
  const bool answered = co_await waitForSocket(socket, settled, bound);
  const QLocalSocket::LocalSocketState state = socket.state();
  if (!answered) socket.abort();
  co_return state;
}

}  // namespace

QString UrlIntake::defaultServerName() {
  return serverNameOf(Instance::chosen());
}

QString UrlIntake::serverNameOf(const QString& instance) {
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u'/' +
         Instance::nameOf(instance) + u"-url-intake"_s;
}

LinkRoute UrlIntake::route(const QString& link, const QString& ownInstance) {
  const QUrl url(link, QUrl::StrictMode);
  // An empty start and what is no Velto link go where they always went.
  if (link.isEmpty() || !isVeltoLink(url)) return {ownInstance, link};
  const std::optional<QString> named = SignInCallback::instanceOf(url);
  if (named == ownInstance) return {ownInstance, link};
  QUrl unused;
  unused.setScheme(url.scheme());
  unused.setHost(url.host());
  unused.setPath(url.path());
  QStringList instances;
  for (const QString& value :
       QUrlQuery(url).allQueryItemValues(u"instance"_s, QUrl::FullyDecoded)) {
    instances.append(u"instance="_s + QString::fromLatin1(QUrl::toPercentEncoding(value)));
  }
  if (!instances.isEmpty()) unused.setQuery(instances.join(u'&'), QUrl::StrictMode);
  return {named, unused.toString(QUrl::FullyEncoded)};
}

UrlIntake::UrlIntake(QString serverName, Scheduler& scheduler, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName)), scheduler_(scheduler) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  server_.setMaxPendingConnections(8);
  connect(&server_, &QLocalServer::newConnection, this, &UrlIntake::accept);
}

bool UrlIntake::isVeltoLink(const QUrl& url) {
  return url.isValid() && url.scheme().compare(u"rizoder"_s, Qt::CaseInsensitive) == 0;
}

QCoro::Task<bool> UrlIntake::forwardToRunningInstance(QString serverName, QString link) {
  QLocalSocket socket;
  const auto state = co_await connectWithin(socket, serverName);
  if (state != QLocalSocket::ConnectedState) {
    co_return false;
  }
  QByteArray message = link.toUtf8();
  if (message.size() > kMaxLinkBytes) {
    // Cut, it would be another link. The running Velto still comes to the front.
    Log::write(kRefusedLongLink);
    message.clear();
  }
  socket.write(message + '\n');
  // Only the answer says the line was read: a Velto that reads and leaves at once looks the same
  // as one that never read, by the connection alone.
  const std::function<bool()> answered = [&socket] {
    return socket.bytesAvailable() >= kAnswer.size() ||
           socket.state() == QLocalSocket::UnconnectedState;
  };
  const std::chrono::milliseconds bound = kAnswerBound;
  co_await waitForSocket(socket, answered, bound);
  const bool taken = socket.read(kAnswer.size()) == kAnswer;
  socket.abort();
  co_return taken;
}

UrlIntake::~UrlIntake() {
  server_.close();
  releaseClaim();
}

void UrlIntake::releaseClaim() {
  if (claim_ >= 0) ::close(claim_);
  claim_ = -1;
}

QCoro::Task<Result<>> UrlIntake::listen() {
  const QPointer<UrlIntake> self(this);
  const QString serverName = serverName_;
  if (claim_ < 0) {
    const QByteArray path = QFile::encodeName(serverName + u".lock"_s);
    const int claim = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (claim < 0) {
      co_return fail(UrlIntakeError{
          UrlIntakeError::Kind::socket,
          u"Cannot claim the link socket: "_s + QString::fromLocal8Bit(std::strerror(errno))});
    }
    if (::flock(claim, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(claim);
      if (error == EWOULDBLOCK) {
        co_return fail(
            UrlIntakeError{UrlIntakeError::Kind::starting, u"Another Velto is starting"_s});
      }
      co_return fail(UrlIntakeError{
          UrlIntakeError::Kind::socket,
          u"Cannot claim the link socket: "_s + QString::fromLocal8Bit(std::strerror(error))});
    }
    claim_ = claim;
  }
  // Listening would silently take the place of a running Velto's socket; ask first.
  QLocalSocket probe;
  const auto state = co_await connectWithin(probe, serverName);
  if (!self) co_return fail(UrlIntakeError{UrlIntakeError::Kind::socket, u"Velto is ending"_s});
  if (state == QLocalSocket::ConnectedState || state == QLocalSocket::ConnectingState) {
    // Only a Velto that does not hold the claim, so one that no longer works as it should.
    Log::write(app_log::socketHeldButSilentLine());
    releaseClaim();
    co_return fail(UrlIntakeError{UrlIntakeError::Kind::notAnswering, kNotAnswering});
  }
  // What is left is a socket file of a Velto that ended without removing it.
  QLocalServer::removeServer(serverName_);
  if (!server_.listen(serverName_)) {
    const QString reason = u"Cannot receive links: "_s + server_.errorString();
    Log::write(app_log::socketNotListening(reason));
    releaseClaim();
    co_return fail(UrlIntakeError{UrlIntakeError::Kind::socket, reason});
  }
  co_return Result<>{};
}

QCoro::Task<Result<UrlIntake::Role>> UrlIntake::start(QString link, Reach reach) {
  const QPointer<UrlIntake> self(this);
  const QString serverName = serverName_;
  const QString ownInstance = Instance::chosen();
  const LinkRoute route = UrlIntake::route(link, ownInstance);
  if (route.instance && *route.instance != ownInstance) {
    const QString theirs = serverNameOf(*route.instance);
    const bool handed = co_await forwardToRunningInstance(theirs, link);
    if (handed) co_return Role::forwarded;
    if (!self) co_return fail(UrlIntakeError{UrlIntakeError::Kind::socket, u"Velto is ending"_s});
    Log::write(app_log::linkNotTakenByItsVelto(Instance::nameOf(*route.instance)));
  }
  if (reach == Reach::handOverOnly) {
    if (route.instance == ownInstance) {
      const bool handed = co_await forwardToRunningInstance(serverName, link);
      if (handed) co_return Role::forwarded;
    }
    co_return fail(UrlIntakeError{UrlIntakeError::Kind::notTaken, app_log::linkNotTaken()});
  }
  link = route.own;
  Scheduler& scheduler = scheduler_;
  bool pastBound = false;
  QObject bound;  // ends the bound's work with this start
  scheduler.postDelayed(&bound, kStartBound, [&pastBound] { pastBound = true; });
  for (;;) {
    const bool forwarded = co_await forwardToRunningInstance(serverName, link);
    if (forwarded) co_return Role::forwarded;
    if (!self) co_return fail(UrlIntakeError{UrlIntakeError::Kind::socket, u"Velto is ending"_s});
    const Result<> listening = co_await listen();
    if (listening) co_return Role::receiving;
    const auto* why = listening.error().as<UrlIntakeError>();
    if (!why || why->kind != UrlIntakeError::Kind::starting || pastBound) {
      co_return fail(listening.error());
    }
    // The other Velto listens in a moment, or ends and leaves the claim.
    co_await scheduler.delay(kStartPoll);
    if (!self) co_return fail(UrlIntakeError{UrlIntakeError::Kind::socket, u"Velto is ending"_s});
  }
}

void UrlIntake::accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    scheduler_.postDelayed(socket, kIdleTimeout, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // One line, the link and its line feed, of at most kMaxMessageBytes.
      const qsizetype end = socket->peek(kMaxMessageBytes).indexOf('\n');
      if (end < 0) {
        if (socket->bytesAvailable() >= kMaxMessageBytes) {
          Log::write(kRefusedLongLink);
          socket->abort();
        }
        return;
      }
      const QString link = QString::fromUtf8(socket->read(end + 1)).trimmed();
      // Read: the sender may end now. The answer goes out before the connection closes.
      socket->write(kAnswer);
      socket->disconnectFromServer();
      if (link.isEmpty()) {
        emit activationRequested();
        return;
      }
      const QUrl url(link, QUrl::StrictMode);
      if (!isVeltoLink(url)) {
        Log::write(app_log::linkNotVelto());
        return;
      }
      emit urlReceived(url);
    });
  }
}

}  // namespace velto
