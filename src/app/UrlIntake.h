#pragma once

#include <QCoroTask>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>

namespace velto {

// Velto's links (rizoder:…) reach the running Velto here. The desktop starts a new `velto <url>`
// for each link; that process hands the link over this per-user local socket and exits. Only
// the user's own processes can connect, messages are size-limited, and only Velto links are
// taken.
class UrlIntake : public QObject {
  Q_OBJECT

 public:
  // In the user's runtime folder, which only the user can enter.
  static QString defaultServerName();

  // How long a start waits for the running Velto's socket to take a connection, and then the
  // link. The waits run on the event loop: a hung Velto never blocks the thread.
  static constexpr std::chrono::milliseconds kAnswerBound{1000};

  explicit UrlIntake(QString serverName = defaultServerName(), QObject* parent = nullptr);

  // Hands the link (empty: only "come forward") to the Velto that is already running; false
  // when none takes it within the bound.
  static QCoro::Task<bool> forwardToRunningInstance(QString serverName, QString link);

  // Becomes the receiving instance; false when another Velto already is one, also one that
  // holds the socket without taking the connection within the bound: a live socket is never
  // taken over. A socket file that nobody listens on (a Velto that ended without removing it)
  // is replaced.
  QCoro::Task<bool> listen();

  static bool isVeltoLink(const QUrl& url);

 signals:
  void urlReceived(const QUrl& url);
  void activationRequested();

 private:
  void accept();

  QString serverName_;
  QLocalServer server_;
};

}  // namespace velto
