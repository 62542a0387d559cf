#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace velto {
namespace {

// Asking for help prints the usage and ends, before anything of a Velto starts, also where
// there is no display to open (a terminal without one, Qt told no platform).
TEST(Program, HelpPrintsTheUsageAndEnds) {
  struct Case {
    QString option;
    bool display;
  };
  for (const Case& c : {Case{QStringLiteral("--help"), true}, Case{QStringLiteral("-h"), true},
                        Case{QStringLiteral("--help"), false}}) {
    SCOPED_TRACE(c.option.toStdString() + (c.display ? " with a display" : " without a display"));
    QTemporaryDir runtime;
    QProcess velto;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (c.display) {
      environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
      for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    velto.setProcessEnvironment(environment);
    velto.start(QStringLiteral(VELTO_PROGRAM), {c.option});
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
