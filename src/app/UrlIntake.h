#pragma once

#include <QCoroTask>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

#include "core/Result.h"
#include "core/Scheduler.h"

namespace velto {

// Why a start can neither hand its link over nor receive links itself.
struct UrlIntakeError {
  enum class Kind {
    starting,      // another Velto holds the claim and has not begun to listen
    notAnswering,  // another Velto holds the socket but takes no link
    socket,        // the socket or its claim cannot be made
    notTaken,      // a start that only hands over: no Velto took the link
  };
  Kind kind;
  QString reason;

  QString description() const { return reason; }
  bool operator==(const UrlIntakeError&) const = default;
};

// Where the link of a start goes. A link belongs to the Velto of the instance it names
// (service/SignInCallback.h), whichever Velto's program the desktop started for it.
struct LinkRoute {
  // The instance whose Velto takes the link: the start's own or another's; nothing for a link
  // whose `instance` can name none.
  std::optional<QString> instance;
  // What the start's own Velto gets: the link when it is its own; else, for when no other took
  // it, only what tells that it was not used: its scheme, host, path and `instance`, never its
  // tokens or code.
  QString own;
  bool operator==(const LinkRoute&) const = default;
};

// Velto's links (rizoder:…) reach the running Velto here. The desktop starts a new `velto <url>`
// for each link; that process hands the link over this per-user local socket and exits. Only
// the user's own processes can connect, messages are size-limited, and only Velto links are
// taken. The receiving Velto answers each line it reads, so a sender knows its link arrived.
// One Velto per user receives: it holds a claim (an exclusive lock on a file beside the
// socket, released by the system when the process ends) from before it listens until it ends,
// so two starts at once cannot both become the receiver.
class UrlIntake : public QObject {
  Q_OBJECT

 public:
  // In the user's runtime folder, which only the user can enter; one per instance
  // (core/Instance.h), so the demo and an installed Velto each take their own links.
  static QString defaultServerName();
  // The socket of the Velto whose instance is `instance` (empty: the installed Velto).
  static QString serverNameOf(const QString& instance);

  // How long a start waits for the running Velto's socket to take a connection, and then the
  // link. The waits run on the event loop: a hung Velto never blocks the thread.
  static constexpr std::chrono::milliseconds kAnswerBound{1000};
  // How long a start waits for another Velto that holds the claim to begin listening.
  static constexpr std::chrono::milliseconds kStartBound{5000};
  // How long the receiving Velto keeps a connection that has not sent its line.
  static constexpr std::chrono::milliseconds kIdleTimeout{5000};

  // What a start became.
  enum class Role { forwarded, receiving };
  // What a start may become: the receiving Velto, or nothing (it only hands its link over).
  enum class Reach { mayReceive, handOverOnly };

  // The start's polls, its bound and the idle bound of a connection go through the scheduler.
  explicit UrlIntake(QString serverName = defaultServerName(),
                     Scheduler& scheduler = QtScheduler::shared(), QObject* parent = nullptr);
  ~UrlIntake() override;

  // Hands the link (empty: only "come forward") to the Velto that is already running; true only
  // when that Velto answered that it read the line, within the bound for the connection and
  // again for the answer.
  static QCoro::Task<bool> forwardToRunningInstance(QString serverName, QString link);

  // Becomes the receiving instance: takes the claim, then the socket. Fails when another Velto
  // holds the claim (`starting`) or answers on the socket, also one that holds the socket
  // without taking the connection within the bound (`notAnswering`): a live socket is never
  // taken over. A socket file that nobody listens on (a Velto that ended without removing it)
  // is replaced.
  QCoro::Task<Result<>> listen();

  // The start of a Velto: hands the link over to the running Velto, or becomes the receiving
  // one. Another Velto that holds the claim but does not listen yet is asked again until
  // kStartBound. Fails with the reason when neither works.
  // A link that names another instance (route(), with the instance of VELTO_INSTANCE) is handed
  // to that instance's Velto; when none takes it, this start's Velto gets only what tells that it
  // was not used. With `handOverOnly` the start never receives: it fails (`notTaken`) when the
  // Velto the link names does not take it.
  QCoro::Task<Result<Role>> start(QString link, Reach reach = Reach::mayReceive);

  // Where a start's link goes, the start being a Velto of `ownInstance` (empty: the installed
  // Velto's).
  static LinkRoute route(const QString& link, const QString& ownInstance);

  static bool isVeltoLink(const QUrl& url);

 signals:
  void urlReceived(const QUrl& url);
  void activationRequested();

 private:
  void accept();

  void releaseClaim();

  QString serverName_;
  Scheduler& scheduler_;
  int claim_ = -1;  // the locked claim file while this is (or becomes) the receiving Velto
  QLocalServer server_;
};

}  // namespace velto
