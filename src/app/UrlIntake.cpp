#include "app/UrlIntake.h"

#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include "core/Log.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMaxMessageBytes = 8 * 1024;
constexpr int kConnectTimeoutMs = 1000;
constexpr int kIdleTimeoutMs = 5000;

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

bool UrlIntake::forwardToRunningInstance(const QString& serverName, const QString& link) {
  QLocalSocket socket;
  socket.connectToServer(serverName);
  if (!socket.waitForConnected(kConnectTimeoutMs)) {
    return false;
  }
  socket.write(link.toUtf8().left(kMaxMessageBytes - 1) + '\n');
  const bool sent = socket.waitForBytesWritten(kConnectTimeoutMs);
  socket.disconnectFromServer();
  return sent;
}

bool UrlIntake::listen() {
  // Listening would silently take the place of a running Velto's socket; ask first.
  QLocalSocket probe;
  probe.connectToServer(serverName_);
  if (probe.waitForConnected(kConnectTimeoutMs)) {
    return false;
  }
  // What is left is a socket file of a Velto that ended without removing it.
  QLocalServer::removeServer(serverName_);
  if (!server_.listen(serverName_)) {
    Log::write(u"⚠️ UrlIntake: Cannot receive links: "_s + server_.errorString());
    return false;
  }
  return true;
}

void UrlIntake::accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    QPointer<QLocalSocket> guarded(socket);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kIdleTimeoutMs, socket, [guarded] {
      if (guarded) guarded->abort();
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (socket->bytesAvailable() > kMaxMessageBytes) {
        socket->abort();
        return;
      }
      if (!socket->canReadLine()) {
        return;
      }
      const QString link = QString::fromUtf8(socket->readLine()).trimmed();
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
