#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

namespace velto::test {

// A loopback address in front of a server (the stand-in) that can be shut: while shut nothing
// listens there, so a connection is refused, and the connections it relayed are cut; opened
// again, it relays on the same port. Requests reach the server byte for byte.
class ServiceGate {
 public:
  explicit ServiceGate(quint16 target) : target_(target) {
    open();
    port_ = server_->serverPort();
  }
  ~ServiceGate() { shut(); }
  ServiceGate(const ServiceGate&) = delete;
  ServiceGate& operator=(const ServiceGate&) = delete;

  quint16 port() const { return port_; }
  // http://127.0.0.1:<port>
  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

  void shut() {
    server_.reset();
    for (QObject* child : relays_->children()) {
      QObject::disconnect(child, nullptr, nullptr, nullptr);
      if (auto* socket = qobject_cast<QTcpSocket*>(child)) socket->abort();
    }
    relays_ = std::make_unique<QObject>();
  }

  // True once it listens (again) on its port.
  bool open() {
    if (server_) return true;
    server_ = std::make_unique<QTcpServer>();
    if (!server_->listen(QHostAddress::LocalHost, port_)) {
      server_.reset();
      return false;
    }
    QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] {
      while (QTcpSocket* client = server_->nextPendingConnection())
        relay(client);
    });
    return true;
  }

 private:
  void relay(QTcpSocket* client) {
    client->setParent(relays_.get());
    auto* server = new QTcpSocket(relays_.get());
    // Written while it connects, it sends once connected.
    server->connectToHost(QHostAddress::LocalHost, target_);
    const auto pipe = [](QTcpSocket* from, QTcpSocket* to) {
      QObject::connect(from, &QTcpSocket::readyRead, to,
                       [from, to] { to->write(from->readAll()); });
      QObject::connect(from, &QTcpSocket::disconnected, to, [from, to] {
        to->write(from->readAll());
        to->disconnectFromHost();
        from->deleteLater();
      });
    };
    pipe(client, server);
    pipe(server, client);
    QObject::connect(server, &QTcpSocket::errorOccurred, client, [server, client] {
      if (server->state() != QAbstractSocket::ConnectedState) client->abort();
    });
  }

  quint16 target_;
  quint16 port_ = 0;
  std::unique_ptr<QTcpServer> server_;
  // The relayed connections; deleting it cuts them.
  std::unique_ptr<QObject> relays_ = std::make_unique<QObject>();
};

}  // namespace velto::test
