#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "FakeScheduler.h"
#include "TestSupport.h"
#include "app/LogLines.h"
#include "app/UrlIntake.h"
#include "core/Log.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

// A Velto that hangs: it listens on the socket file but never accepts a connection nor reads.
// With `queueFull` its one place for a pending connection is taken, so a new connection stays
// pending; otherwise the system completes connections and buffers what is written to them.
class HungVelto {
 public:
  HungVelto(const QString& path, bool queueFull) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const sockaddr_un address = addressOf(path);
    ok_ = listener_ >= 0 &&
          ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
          ::listen(listener_, queueFull ? 0 : 8) == 0;
    if (ok_ && queueFull) {
      filler_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ok_ = ::connect(filler_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
  }
  ~HungVelto() {
    if (filler_ >= 0) ::close(filler_);
    if (listener_ >= 0) ::close(listener_);
  }
  HungVelto(const HungVelto&) = delete;
  HungVelto& operator=(const HungVelto&) = delete;

  bool ok() const { return ok_; }

  // What the pending connections have written so far, in their order.
  QByteArray pendingMessages() const {
    QByteArray messages;
    int connection = -1;
    while ((connection = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK)) >= 0) {
      char buffer[256];
      const ssize_t size = ::recv(connection, buffer, sizeof buffer, 0);
      if (size > 0) messages.append(buffer, size);
      ::close(connection);
    }
    return messages;
  }

  // Whether a new connection now stays pending (EAGAIN), as for the intake.
  static bool connectionStaysPending(const QString& path) {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const sockaddr_un address = addressOf(path);
    const bool pending =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno == EAGAIN;
    ::close(probe);
    return pending;
  }

 private:
  static sockaddr_un addressOf(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    std::strncpy(address.sun_path, bytes.constData(), sizeof address.sun_path - 1);
    return address;
  }

  int listener_ = -1;
  int filler_ = -1;
  bool ok_ = false;
};

// The file's identity, to tell whether it was replaced.
ino_t inodeOf(const QString& path) {
  struct stat status {};
  return ::stat(path.toLocal8Bit().constData(), &status) == 0 ? status.st_ino : 0;
}

// Runs the task; with it, whether the event loop handled other work before the task ended (a
// start that blocked the thread would end first).
template <class T>
std::pair<T, bool> awaitOnTheLoop(QCoro::Task<T> task) {
  auto turned = std::make_shared<bool>(false);
  QTimer::singleShot(0, [turned] { *turned = true; });
  auto seen = task.then([turned](T value) { return std::pair(std::move(value), *turned); });
  return test::await(std::move(seen));
}

class UrlIntakeTest : public testing::Test {
 protected:
  QTemporaryDir folder;
  QString name = folder.filePath(QStringLiteral("intake"));
  UrlIntake intake{name};
};

TEST_F(UrlIntakeTest, TakesOnlyVeltoLinksFromAnotherProcess) {
  ASSERT_TRUE(test::await(intake.listen()));
  UrlIntake second(name);
  EXPECT_FALSE(test::await(second.listen())) << "one receiving Velto per user";

  QSignalSpy received(&intake, &UrlIntake::urlReceived);
  QSignalSpy activated(&intake, &UrlIntake::activationRequested);
  Log::Capture log;
  const QString links[] = {QStringLiteral("https://example.com/x"),
                           QStringLiteral("RIZODER://auth#a=1"), QString()};
  for (const QString& link : links) {
    ASSERT_TRUE(test::await(UrlIntake::forwardToRunningInstance(name, link))) << link.toStdString();
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1 && activated.size() == 1; }, 5000));
  EXPECT_EQ(received[0][0].toUrl(), QUrl(QStringLiteral("RIZODER://auth#a=1")));
  EXPECT_EQ(log.entries().count(app_log::linkNotVelto()), 1);
}

// The demo (an instance of its own) and an installed Velto run side by side: a demo started while
// the installed Velto runs becomes the demo's receiving Velto (it is not stopped by handing its
// start over), and the demo's links reach the demo alone.
TEST(UrlIntakeInstances, TheDemoAndAnInstalledVeltoEachTakeTheirOwnLinks) {
  qunsetenv("VELTO_INSTANCE");
  UrlIntake installed(UrlIntake::defaultServerName());
  ASSERT_EQ(test::await(installed.start(QString())), UrlIntake::Role::receiving);
  QSignalSpy installedLinks(&installed, &UrlIntake::urlReceived);
  QSignalSpy installedActivations(&installed, &UrlIntake::activationRequested);

  qputenv("VELTO_INSTANCE", "demo");
  const QString demoName = UrlIntake::defaultServerName();
  UrlIntake demo(demoName);
  const auto role = test::await(demo.start(QString()));
  qunsetenv("VELTO_INSTANCE");
  ASSERT_EQ(role, UrlIntake::Role::receiving) << "the demo handed its start to the installed Velto";
  QSignalSpy demoLinks(&demo, &UrlIntake::urlReceived);
  const QString link = QStringLiteral("rizoder://auth#access_token=a&refresh_token=b");
  ASSERT_TRUE(test::await(UrlIntake::forwardToRunningInstance(demoName, link)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return demoLinks.size() == 1; }, 5000));
  EXPECT_EQ(demoLinks[0][0].toUrl(), QUrl(link));
  EXPECT_TRUE(installedLinks.isEmpty());
  EXPECT_TRUE(installedActivations.isEmpty());
}

// Which Velto a start gives its link to: the one of the instance the link names, whichever
// instance's program the desktop started. Another's link, should it not take it, reaches the
// start's own Velto only as what tells it was not used, never with its tokens or code.
TEST(UrlIntakeRoutes, ALinkGoesToTheInstanceItNames) {
  const QString tokens = QStringLiteral("#access_token=a&refresh_token=b");
  const std::optional<QString> installed = QString();
  const std::optional<QString> demo = QStringLiteral("demo");
  struct Case {
    const char* name;
    QString own;
    QString link;
    LinkRoute route;
  };
  const Case cases[] = {
      {"the installed Velto's link at the installed Velto",
       {},
       u"rizoder://auth"_s + tokens,
       {installed, u"rizoder://auth"_s + tokens}},
      {"the demo's link at the demo",
       u"demo"_s,
       u"rizoder://auth?instance=demo"_s + tokens,
       {demo, u"rizoder://auth?instance=demo"_s + tokens}},
      {"the demo's link at the installed Velto",
       {},
       u"rizoder://auth?instance=demo"_s + tokens,
       {demo, u"rizoder://auth?instance=demo"_s}},
      {"the installed Velto's link at the demo",
       u"demo"_s,
       u"rizoder://auth"_s + tokens,
       {installed, u"rizoder://auth"_s}},
      {"a Google code for the demo at the installed Velto",
       {},
       u"rizoder://auth?instance=demo&code=SECRET"_s,
       {demo, u"rizoder://auth?instance=demo"_s}},
      {"a third instance's link at the demo",
       u"demo"_s,
       u"rizoder://auth?instance=other"_s + tokens,
       {u"other"_s, u"rizoder://auth?instance=other"_s}},
      {"an instance with another case is another",
       {},
       u"rizoder://auth?instance=Demo"_s + tokens,
       {u"Demo"_s, u"rizoder://auth?instance=Demo"_s}},
      {"an instance no Velto can have",
       {},
       u"rizoder://auth?instance=..%2Fx"_s + tokens,
       {std::nullopt, u"rizoder://auth?instance=..%2Fx"_s}},
      {"an empty instance",
       {},
       u"rizoder://auth?instance="_s + tokens,
       {std::nullopt, u"rizoder://auth?instance="_s}},
      {"two instances",
       u"demo"_s,
       u"rizoder://auth?instance=demo&instance=x"_s + tokens,
       {std::nullopt, u"rizoder://auth?instance=demo&instance=x"_s}},
      {"a start without a link", u"demo"_s, QString(), {demo, QString()}},
      {"what is no Velto link",
       {},
       u"https://example.com/?instance=demo"_s,
       {installed, u"https://example.com/?instance=demo"_s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LinkRoute route = UrlIntake::route(c.link, c.own);
    EXPECT_EQ(route.instance, c.route.instance);
    EXPECT_EQ(route.own, c.route.own);
  }
}

// Each Velto's start hands the other's links over to it: the demo's program gives the installed
// Velto its link, and the installed Velto's program the demo its link. When the Velto the link
// names does not run, the start's own Velto hears only that a link was not used; a start that
// only hands over ends without becoming a Velto.
TEST(UrlIntakeRoutes, AStartHandsAnotherInstancesLinkToItsVelto) {
  qunsetenv("VELTO_INSTANCE");
  UrlIntake installed(UrlIntake::defaultServerName());
  ASSERT_EQ(test::await(installed.start(QString())), UrlIntake::Role::receiving);
  QSignalSpy installedLinks(&installed, &UrlIntake::urlReceived);
  qputenv("VELTO_INSTANCE", "demo");
  UrlIntake demo(UrlIntake::defaultServerName());
  ASSERT_EQ(test::await(demo.start(QString())), UrlIntake::Role::receiving);
  QSignalSpy demoLinks(&demo, &UrlIntake::urlReceived);

  const QString installedLink = QStringLiteral("rizoder://auth#access_token=i&refresh_token=j");
  const QString demoLink =
      QStringLiteral("rizoder://auth?instance=demo#access_token=d&refresh_token=e");
  UrlIntake atTheDemo(UrlIntake::defaultServerName());
  EXPECT_EQ(test::await(atTheDemo.start(installedLink)), UrlIntake::Role::forwarded);
  qunsetenv("VELTO_INSTANCE");
  UrlIntake atTheInstalled(UrlIntake::defaultServerName());
  EXPECT_EQ(test::await(atTheInstalled.start(demoLink)), UrlIntake::Role::forwarded);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return installedLinks.size() == 1 && demoLinks.size() == 1; }, 5000));
  EXPECT_EQ(installedLinks[0][0].toUrl(), QUrl(installedLink));
  EXPECT_EQ(demoLinks[0][0].toUrl(), QUrl(demoLink));

  // No Velto of the instance "other" runs.
  Log::Capture log;
  const QString otherLink =
      QStringLiteral("rizoder://auth?instance=other#access_token=o&refresh_token=p");
  UrlIntake forOther(UrlIntake::defaultServerName());
  EXPECT_EQ(test::await(forOther.start(otherLink)), UrlIntake::Role::forwarded);
  ASSERT_TRUE(QTest::qWaitFor([&] { return installedLinks.size() == 2; }, 5000));
  EXPECT_EQ(installedLinks[1][0].toUrl(), QUrl(QStringLiteral("rizoder://auth?instance=other")));
  EXPECT_TRUE(log.contains(app_log::linkNotTakenByItsVelto(QStringLiteral("velto-other"))));

  UrlIntake handingOver(UrlIntake::defaultServerName());
  const auto notTaken = test::await(handingOver.start(otherLink, UrlIntake::Reach::handOverOnly));
  ASSERT_FALSE(notTaken);
  EXPECT_EQ(notTaken.error().description(), app_log::linkNotTaken());
  EXPECT_EQ(test::await(handingOver.start(demoLink, UrlIntake::Reach::handOverOnly)),
            UrlIntake::Role::forwarded);
  EXPECT_EQ(test::await(handingOver.start(installedLink, UrlIntake::Reach::handOverOnly)),
            UrlIntake::Role::forwarded);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return installedLinks.size() == 3 && demoLinks.size() == 2; }, 5000));
  EXPECT_EQ(installedLinks.size(), 3) << "the link for nobody went somewhere";
}

// A link is taken whole or not at all: one at the limit arrives intact; one byte more is
// refused by the sender, and by the receiver when something else sends it, each with one line.
TEST_F(UrlIntakeTest, ALinkOverTheLimitIsRefusedWholeOnBothSides) {
  ASSERT_TRUE(test::await(intake.listen()));
  QSignalSpy received(&intake, &UrlIntake::urlReceived);
  QSignalSpy activated(&intake, &UrlIntake::activationRequested);
  const QString prefix = QStringLiteral("rizoder://auth#a=");
  const QString atLimit = prefix + QString(8191 - prefix.size(), u'b');
  const QString overLimit = atLimit + u'b';
  const Log::Line refused = app_log::linkTooLong(8191);

  Log::Capture log;
  ASSERT_TRUE(test::await(UrlIntake::forwardToRunningInstance(name, atLimit)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 5000));
  EXPECT_EQ(received[0][0].toUrl().toString(), atLimit);
  EXPECT_FALSE(log.contains(refused));

  // The sender sends none of it, but the running Velto still comes to the front.
  ASSERT_TRUE(test::await(UrlIntake::forwardToRunningInstance(name, overLimit)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return activated.size() == 1; }, 5000));
  EXPECT_EQ(log.entries().count(refused), 1);

  // Another sender's over-long line is refused by the receiver.
  for (const QByteArray& line : {overLimit.toUtf8() + '\n', QByteArray(64 * 1024, 'a')}) {
    QLocalSocket socket;
    socket.connectToServer(name);
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write(line);
    socket.waitForBytesWritten(2000);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 5000));
  }
  EXPECT_EQ(received.size(), 1);
  EXPECT_EQ(log.entries().count(refused), 3);
}

// A sender that never ends its line is cut off after the idle bound, and not before.
TEST(UrlIntakeIdle, AConnectionIsClosedWhenItsLineDoesNotComeWithinTheBound) {
  using std::chrono::milliseconds;
  QTemporaryDir folder;
  const QString name = folder.filePath(QStringLiteral("intake"));
  test::FakeScheduler scheduler;
  UrlIntake intake(name, scheduler);
  ASSERT_TRUE(test::await(intake.listen()));
  QSignalSpy received(&intake, &UrlIntake::urlReceived);

  for (const bool ends : {true, false}) {
    SCOPED_TRACE(ends ? "the line ends just in time" : "the line never ends");
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheduler.pendingCount() == 0; }, 5000))
        << "the connection before is gone";
    QLocalSocket sender;
    sender.connectToServer(name);
    ASSERT_TRUE(sender.waitForConnected(2000));
    sender.write("rizoder://auth#a=1");
    // Taken by the receiver: its idle bound is due.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheduler.pendingCount() == 1; }, 5000));
    scheduler.advance(UrlIntake::kIdleTimeout - milliseconds(1));
    if (ends)
      sender.write("\n");
    else
      scheduler.advance(milliseconds(1));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return sender.state() == QLocalSocket::UnconnectedState; }, 5000));
  }
  EXPECT_EQ(received.size(), 1);
}

TEST_F(UrlIntakeTest, TakesThePlaceOfAStaleSocket) {
  {
    // A Velto that crashed leaves its socket file behind.
    QLocalServer stale;
    ASSERT_TRUE(stale.listen(name));
    stale.close();
    QFile file(name);
    if (!file.exists()) {
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
  }
  EXPECT_TRUE(test::await(intake.listen()));
  EXPECT_TRUE(test::await(UrlIntake::forwardToRunningInstance(name, QString())))
      << "the new socket answers";
}

// A hung Velto keeps its socket, and a start next to it ends within the bound with the event
// loop running: one that never answers has not taken the link, whether the system took the
// connection or not, and the start cannot listen either.
TEST_F(UrlIntakeTest, AHungVeltoNeitherBlocksTheStartNorLosesItsSocket) {
  for (const bool queueFull : {false, true}) {
    SCOPED_TRACE(queueFull ? "its queue is full" : "it never reads");
    const QString path =
        folder.filePath(queueFull ? QStringLiteral("full") : QStringLiteral("deaf"));
    HungVelto hung(path, queueFull);
    ASSERT_TRUE(hung.ok());
    ASSERT_EQ(HungVelto::connectionStaysPending(path), queueFull);
    const ino_t socketFile = inodeOf(path);

    const auto [forwarded, turnedForwarding] =
        awaitOnTheLoop(UrlIntake::forwardToRunningInstance(path, QStringLiteral("rizoder://x")));
    EXPECT_FALSE(forwarded) << "no answer, so not taken";
    EXPECT_TRUE(turnedForwarding);

    Log::Capture log;
    UrlIntake second(path);
    const auto [started, turnedStarting] = awaitOnTheLoop(second.start(QString()));
    ASSERT_FALSE(started);
    const auto* why = started.error().as<UrlIntakeError>();
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(why->kind, UrlIntakeError::Kind::notAnswering);
    EXPECT_EQ(started.error().description(), app_log::socketHeldButSilent());
    EXPECT_TRUE(turnedStarting);
    EXPECT_EQ(inodeOf(path), socketFile) << "the hung Velto's socket stays";
    EXPECT_EQ(log.entries().count(app_log::socketHeldButSilentLine()), 1);
  }
}

// A receiver that reads the line and leaves at once without answering has not said it took it.
TEST_F(UrlIntakeTest, OnlyTheAnswerCountsAsHandedOver) {
  QLocalServer silent;
  ASSERT_TRUE(silent.listen(name));
  QObject::connect(&silent, &QLocalServer::newConnection, [&silent] {
    QLocalSocket* socket = silent.nextPendingConnection();
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
      socket->readAll();
      socket->disconnectFromServer();
    });
  });
  EXPECT_FALSE(
      test::await(UrlIntake::forwardToRunningInstance(name, QStringLiteral("rizoder://x"))));
  silent.close();

  ASSERT_TRUE(test::await(intake.listen()));
  EXPECT_TRUE(
      test::await(UrlIntake::forwardToRunningInstance(name, QStringLiteral("rizoder://x"))));
}

// Two starts at the same moment: the one that holds the claim receives; the other waits for it
// to listen and hands over, and one that never listens is given up after the start bound.
TEST_F(UrlIntakeTest, AStartWaitsForTheVeltoThatIsStarting) {
  UrlIntake starting(name);
  ASSERT_TRUE(test::await(starting.listen()));
  UrlIntake late(name);
  EXPECT_EQ(test::await(late.start(QString())), UrlIntake::Role::forwarded);

  // A claim held by a Velto that never listens.
  const QString other = folder.filePath(QStringLiteral("other"));
  const QByteArray claim = QFile::encodeName(other + QStringLiteral(".lock"));
  QProcess holder;
  holder.start(QStringLiteral("flock"),
               {QString::fromLocal8Bit(claim), QStringLiteral("sleep"), QStringLiteral("30")});
  ASSERT_TRUE(holder.waitForStarted(5000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const int file = ::open(claim.constData(), O_RDWR | O_CLOEXEC);
        const bool held = file >= 0 && ::flock(file, LOCK_EX | LOCK_NB) != 0;
        if (file >= 0) ::close(file);
        return held;
      },
      5000));
  // Its polls and its bound pass on the test's clock.
  test::FakeScheduler scheduler;
  UrlIntake blocked(other, scheduler);
  std::optional<Result<UrlIntake::Role>> started;
  auto giving = blocked.start(QString()).then(
      [&started](Result<UrlIntake::Role> role) { started.emplace(std::move(role)); });
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        scheduler.advance(UrlIntake::kStartBound / 10);
        return started.has_value();
      },
      10000));
  ASSERT_FALSE(*started);
  EXPECT_EQ(started->error().description(), QStringLiteral("Another Velto is starting"));
  EXPECT_GE(scheduler.now(), UrlIntake::kStartBound);
  EXPECT_LT(scheduler.now(), UrlIntake::kStartBound + UrlIntake::kStartBound / 10 * 2)
      << "given up at the bound";
  holder.kill();
  holder.waitForFinished(5000);
}

TEST(UrlIntake, ASecondVeltoForwardsItsLinkAndExits) {
  UrlIntake intake;  // the default name, in this test's own runtime folder
  ASSERT_TRUE(test::await(intake.listen()));
  QSignalSpy received(&intake, &UrlIntake::urlReceived);

  QProcess second;
  second.setProcessChannelMode(QProcess::ForwardedChannels);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  second.setProcessEnvironment(environment);
  second.start(QStringLiteral(VELTO_PROGRAM), {QStringLiteral("rizoder://auth#access_token=x")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
  EXPECT_EQ(received[0][0].toUrl(), QUrl(QStringLiteral("rizoder://auth#access_token=x")));
}

}  // namespace
}  // namespace velto
