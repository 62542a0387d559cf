#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace velto {
namespace {

// Asking for help prints the usage and ends, before anything of a Velto starts.
TEST(Program, HelpPrintsTheUsageAndEnds) {
  for (const QString& option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
    SCOPED_TRACE(option.toStdString());
    QTemporaryDir runtime;
    QProcess velto;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    velto.setProcessEnvironment(environment);
    velto.start(QStringLiteral(VELTO_PROGRAM), {option});
    ASSERT_TRUE(velto.waitForFinished(20000));
    EXPECT_EQ(velto.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velto.exitCode(), 0);
    const QString out = QString::fromUtf8(velto.readAllStandardOutput());
    EXPECT_TRUE(out.startsWith(QStringLiteral("Usage: velto [LINK] [--background]")))
        << out.toStdString();
    for (const char* described : {"--background", "--dev-tools", "-h, --help"}) {
      EXPECT_TRUE(out.contains(QLatin1String(described))) << described;
    }
    EXPECT_EQ(velto.readAllStandardError(), QByteArray());
    EXPECT_TRUE(QDir(runtime.path()).isEmpty()) << "no link socket was made";
  }
}

}  // namespace
}  // namespace velto
