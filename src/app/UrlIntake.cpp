#include "app/UrlIntake.h"

#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <functional>

#include "core/Log.h"
#include "platform/EventWaits.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMaxMessageBytes = 8 * 1024;
constexpr qsizetype kMaxLinkBytes = kMaxMessageBytes - 1;  // and its line feed
const QString kRefusedLongLink =
    QStringLiteral("⚠️ UrlIntake: Refused a link longer than %1 bytes").arg(kMaxLinkBytes);
constexpr int kIdleTimeoutMs = 5000;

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
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u"/velto-url-intake"_s;
}

UrlIntake::UrlIntake(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName)) {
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
  const std::function<bool()> written = [&socket] {
    return socket.bytesToWrite() == 0 || socket.state() != QLocalSocket::ConnectedState;
  };
  const std::chrono::milliseconds bound = kAnswerBound;
  co_await waitForSocket(socket, written, bound);
  const bool sent = socket.bytesToWrite() == 0 && socket.state() == QLocalSocket::ConnectedState;
  socket.disconnectFromServer();
  co_return sent;
}

QCoro::Task<bool> UrlIntake::listen() {
  const QPointer<UrlIntake> self(this);
  const QString serverName = serverName_;
  // Listening would silently take the place of a running Velto's socket; ask first.
  QLocalSocket probe;
  const auto state = co_await connectWithin(probe, serverName);
  if (!self || state == QLocalSocket::ConnectedState) {
    co_return false;
  }
  if (state == QLocalSocket::ConnectingState) {
    Log::write(u"⚠️ UrlIntake: Another Velto holds the link socket but does not answer"_s);
    co_return false;
  }
  // What is left is a socket file of a Velto that ended without removing it.
  QLocalServer::removeServer(serverName_);
  if (!server_.listen(serverName_)) {
    Log::write(u"⚠️ UrlIntake: Cannot receive links: "_s + server_.errorString());
    co_return false;
  }
  co_return true;
}

void UrlIntake::accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    QPointer<QLocalSocket> guarded(socket);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kIdleTimeoutMs, socket, [guarded] {
      if (guarded) guarded->abort();
    });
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
      socket->disconnectFromServer();
      if (link.isEmpty()) {
        emit activationRequested();
        return;
      }
      const QUrl url(link, QUrl::StrictMode);
      if (!isVeltoLink(url)) {
        Log::write(u"⚠️ UrlIntake: Ignored a link that is not a Velto link"_s);
        return;
      }
      emit urlReceived(url);
    });
  }
}

}  // namespace velto
