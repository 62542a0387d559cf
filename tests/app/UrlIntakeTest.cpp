#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/UrlIntake.h"
#include "core/Log.h"

namespace velto {
namespace {

class UrlIntakeTest : public testing::Test {
 protected:
  QTemporaryDir folder;
  QString name = folder.filePath(QStringLiteral("intake"));
  UrlIntake intake{name};
};

TEST_F(UrlIntakeTest, TakesOnlyVeltoLinksFromAnotherProcess) {
  ASSERT_TRUE(intake.listen());
  UrlIntake second(name);
  EXPECT_FALSE(second.listen()) << "one receiving Velto per user";

  QSignalSpy received(&intake, &UrlIntake::urlReceived);
  QSignalSpy activated(&intake, &UrlIntake::activationRequested);
  Log::Capture log;
  ASSERT_TRUE(UrlIntake::forwardToRunningInstance(name, QStringLiteral("https://example.com/x")));
  ASSERT_TRUE(UrlIntake::forwardToRunningInstance(name, QStringLiteral("RIZODER://auth#a=1")));
  ASSERT_TRUE(UrlIntake::forwardToRunningInstance(name, QString()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1 && activated.size() == 1; }, 5000));
  EXPECT_EQ(received[0][0].toUrl(), QUrl(QStringLiteral("RIZODER://auth#a=1")));
  EXPECT_EQ(log.lines(), QStringList{"⚠️ UrlIntake: Ignored a link that is not a Velto link"});
}

TEST_F(UrlIntakeTest, DropsAnOversizedMessage) {
  ASSERT_TRUE(intake.listen());
  QSignalSpy received(&intake, &UrlIntake::urlReceived);
  QLocalSocket socket;
  socket.connectToServer(name);
  ASSERT_TRUE(socket.waitForConnected(2000));
  socket.write("rizoder://auth#" + QByteArray(64 * 1024, 'a') + '\n');
  socket.waitForBytesWritten(2000);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 5000));
  EXPECT_TRUE(received.isEmpty());
}

TEST_F(UrlIntakeTest, TakesThePlaceOfAStaleSocket) {
  {
    // A Velto that crashed leaves its socket file behind.
    QLocalServer stale;
    ASSERT_TRUE(stale.listen(name));
    stale.close();
    QFile file(name);
    if (!file.exists()) ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  EXPECT_TRUE(intake.listen());
}

TEST(UrlIntake, ASecondVeltoForwardsItsLinkAndExits) {
  UrlIntake intake;  // the default name, in this test's own runtime folder
  ASSERT_TRUE(intake.listen());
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
