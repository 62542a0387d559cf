#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace velto {
namespace {

// The command line is answered before anything of a Velto starts, also where there is no display
// to open (a terminal without one, Qt told no platform): help prints the usage on standard
// output, with Qt's own options too, and a line Velto cannot use prints the usage on standard
// error and ends with 2.
TEST(Program, AnswersItsCommandLineBeforeTheDisplay) {
  struct Case {
    QStringList arguments;
    bool display;
    int exitCode;
    const char* refused;  // the complaint on standard error; nullptr: the usage on standard output
  };
  const Case cases[] = {
      {{QStringLiteral("--help")}, true, 0, nullptr},
      {{QStringLiteral("-h")}, true, 0, nullptr},
      {{QStringLiteral("--help")}, false, 0, nullptr},
      {{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--help")},
       false,
       0,
       nullptr},
      {{QStringLiteral("--style=fusion"), QStringLiteral("-reverse"), QStringLiteral("-h")},
       false,
       0,
       nullptr},
      {{QStringLiteral("--bogus")}, false, 2, "Unknown option 'bogus'"},
      {{QStringLiteral("--bogus")}, true, 2, "Unknown option 'bogus'"},
      {{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--dev-inspector=none")},
       false,
       2,
       "unknown inspector \"none\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(u' ').toStdString() +
                 (c.display ? " with a display" : " without a display"));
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
    velto.start(QStringLiteral(VELTO_PROGRAM), c.arguments);
    ASSERT_TRUE(velto.waitForFinished(20000));
    EXPECT_EQ(velto.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velto.exitCode(), c.exitCode);
    const QString out = QString::fromUtf8(velto.readAllStandardOutput());
    const QString err = QString::fromUtf8(velto.readAllStandardError());
    const QString usage = QStringLiteral("Usage: velto [LINK] [--background]");
    if (c.refused) {
      EXPECT_EQ(out, QString());
      EXPECT_TRUE(err.startsWith(QStringLiteral("velto: ") + QString::fromUtf8(c.refused)))
          << err.toStdString();
      EXPECT_TRUE(err.contains(u'\n' + usage)) << err.toStdString();
    } else {
      EXPECT_TRUE(out.startsWith(usage)) << out.toStdString();
      for (const char* described : {"--background", "--dev-tools", "-h, --help"}) {
        EXPECT_TRUE(out.contains(QLatin1String(described))) << described;
      }
      EXPECT_FALSE(out.contains(QLatin1String("platform"))) << "Qt's options are Qt's to tell";
      EXPECT_EQ(err, QString());
    }
    EXPECT_TRUE(QDir(runtime.path()).isEmpty()) << "no link socket was made";
  }
}

// Started with no display, or one that is not there, Velto says which in one line and ends as it
// does for a command line it cannot use, never by an abort; nothing of a Velto was started.
TEST(Program, WithoutAUsableDisplayItSaysSoInOneLine) {
  struct Case {
    const char* display;  // nullptr: not set
    QStringList arguments;
    const char* said;
  };
  const Case cases[] = {
      {nullptr,
       {},
       "velto: no X11 display is set (DISPLAY is empty): Velto needs an X11 session\n"},
      {":987",
       {QStringLiteral("--background")},
       "velto: cannot open the X11 display \":987\": Velto needs an X11 session\n"},
      {nullptr,
       {QStringLiteral("-display"), QStringLiteral(":986")},
       "velto: cannot open the X11 display \":986\": Velto needs an X11 session\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display ? c.display : "no DISPLAY");
    QTemporaryDir runtime;
    QProcess velto;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
      environment.remove(QString::fromLatin1(name));
    if (c.display) environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    velto.setProcessEnvironment(environment);
    velto.start(QStringLiteral(VELTO_PROGRAM), c.arguments);
    ASSERT_TRUE(velto.waitForFinished(20000));
    EXPECT_EQ(velto.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velto.exitCode(), 2);
    EXPECT_EQ(velto.readAllStandardError().toStdString(), c.said);
    EXPECT_EQ(velto.readAllStandardOutput().toStdString(), "");
    EXPECT_TRUE(QDir(runtime.path()).isEmpty()) << "no link socket was made";
  }
}

}  // namespace
}  // namespace velto
