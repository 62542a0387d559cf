#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QUrl>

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

  explicit UrlIntake(QString serverName = defaultServerName(), QObject* parent = nullptr);

  // Hands the link (empty: only "come forward") to the Velto that is already running; false
  // when none answers.
  static bool forwardToRunningInstance(const QString& serverName, const QString& link);

  // Becomes the receiving instance; false when another Velto already is one.
  bool listen();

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
