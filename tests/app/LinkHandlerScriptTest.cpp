// The demo's link handler (scripts/with-link-handler) in a private home: while its command runs the
// desktop hands Velto's links to the program it names, one argument, no shell, with the run's
// VELTO_INSTANCE; afterwards the user's association files are as they were, byte for byte, and a
// handler the user has is kept. A link never reaches a browser, also when the run ends while the
// desktop looks the link up or after a run was killed; a killed run's files are put back by the
// next; association files behind a link are followed; read-only ones, or a list in a loop of
// links, are left alone with the cause named; a signal never cuts one of its steps in two.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <optional>
#include <ostream>

namespace velto {
namespace {

using namespace Qt::StringLiterals;

std::optional<QByteArray> contents(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

bool write(const QString& path, const QByteArray& bytes) {
  // Written anew: a read-only file of an earlier step is replaced.
  QFile::remove(path);
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(bytes);
  file.close();
  return file.setPermissions(file.permissions() | QFile::ExeOwner);
}

// A link whose tokens a shell would run.
const QString kLink = u"rizoder://auth#access_token=a%20b&refresh_token=$(touch pwned)'\"x"_s;

enum class Ending { exits, terminated, interrupted };

struct Case {
  const char* name;
  std::optional<QByteArray> list;  // the user's mimeapps.list before; nullopt: none
  bool userHandler;                // the user's own program for the links
  const char* opener;              // what opens the link: xdg-open, or GIO (as Firefox does)
  const char* programFolder;       // where the program the handler starts lives
  Ending ending;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// The private home: the program the handler starts records its VELTO_INSTANCE and arguments, one
// a line, after their count; the browser xdg-open falls back to records what it was given.
class LinkHandlerScript : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        write(path(u"browser"_s), "#!/bin/sh\nprintf '%s\\n' \"$@\" >>\"$HOME/browsed\"\n"));
    ASSERT_TRUE(QDir().mkpath(path(u"config"_s)));
    ASSERT_TRUE(QDir().mkpath(temporary()));
  }

  QString path(const QString& name) const { return home.filePath(name); }
  QString list() const { return path(u"config/mimeapps.list"_s); }
  QString entry() const { return path(u"data/applications/velto-demo-links.desktop"_s); }
  // The script's temporary folder: a path with a space, which no Exec line may hold.
  QString temporary() const { return path(u"tmp dir"_s); }

  QString program(const QString& folder = u"bin"_s) {
    const QString file = path(folder + u"/velto"_s);
    EXPECT_TRUE(write(file,
                      "#!/bin/sh\nprintf '%s\\n' \"$VELTO_INSTANCE\" \"$#\" \"$@\" "
                      ">>\"$HOME/handled\"\n"));
    return file;
  }

  QProcessEnvironment environment() const {
    QProcessEnvironment environment;
    environment.insert(u"PATH"_s, path(u"path"_s) + u':' +
                                      QProcessEnvironment::systemEnvironment().value(u"PATH"_s));
    environment.insert(u"HOME"_s, home.path());
    environment.insert(u"XDG_CONFIG_HOME"_s, path(u"config"_s));
    environment.insert(u"XDG_DATA_HOME"_s, path(u"data"_s));
    environment.insert(u"XDG_DATA_DIRS"_s, path(u"system"_s));
    environment.insert(u"XDG_CONFIG_DIRS"_s, path(u"system-config"_s));
    environment.insert(u"XDG_RUNTIME_DIR"_s, home.path());
    environment.insert(u"TMPDIR"_s, temporary());
    environment.insert(u"BROWSER"_s, path(u"browser"_s));
    environment.insert(u"VELTO_INSTANCE"_s, u"demo"_s);
    // xdg-open looks for a link's program only in a graphical session; nothing here draws.
    environment.insert(u"DISPLAY"_s, u":0"_s);
    return environment;
  }

  // Starts the script over `sh -c COMMAND sh ARGS...`.
  void start(QProcess& script, const QString& velto, const QString& command,
             const QStringList& arguments = {}) {
    script.setProcessEnvironment(environment());
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.setWorkingDirectory(home.path());
    script.start(QStringLiteral(VELTO_LINK_HANDLER_SCRIPT),
                 QStringList{velto, u"--"_s, u"sh"_s, u"-c"_s, command, u"sh"_s} + arguments);
    ASSERT_TRUE(script.waitForStarted(5000));
  }

  // A run that opens the demo link as a browser would: the desktop answers with the run's
  // handler and the link reaches the demo's program. The run's output, for the messages.
  std::string openTheDemoLinkInARun(const QString& velto) {
    QProcess script;
    start(script, velto,
          uR"(xdg-mime query default x-scheme-handler/rizoder >"$HOME/during"
env -u VELTO_INSTANCE xdg-open "$1")"_s,
          {kLink});
    EXPECT_TRUE(script.waitForFinished(30000));
    const std::string output = script.readAll().toStdString();
    EXPECT_EQ(script.exitCode(), 0) << output;
    EXPECT_EQ(contents(path(u"during"_s)).value_or("").trimmed(), "velto-demo-links.desktop")
        << output;
    EXPECT_EQ(contents(path(u"handled"_s)), "demo\n1\n" + kLink.toUtf8() + '\n') << output;
    return output;
  }

  // Waits (within a generous bound) until the file is there.
  bool waitForFile(const QString& name, QProcess* script = nullptr) const {
    for (int i = 0; i < 300 && !QFile::exists(path(name)); ++i) {
      if (script) {
        script->waitForFinished(100);
      } else {
        QThread::msleep(100);
      }
    }
    return QFile::exists(path(name));
  }

  // Nothing of a run is left in the temporary folder.
  QStringList leftInTemporary() const {
    return QDir(temporary()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  }

  QTemporaryDir home;
};

class LinkHandlerScriptTest : public LinkHandlerScript, public testing::WithParamInterface<Case> {};

TEST_P(LinkHandlerScriptTest, HandsLinksOverAndLeavesTheUsersFilesAsTheyWere) {
  const Case& c = GetParam();
  const QString userEntry = path(u"data/applications/my-velto.desktop"_s);
  const QByteArray userEntryBytes =
      "[Desktop Entry]\nType=Application\nName=Mine\nExec=true %u\n"
      "MimeType=x-scheme-handler/rizoder;\n";
  if (c.list) {
    ASSERT_TRUE(write(list(), *c.list));
  }
  if (c.userHandler) {
    ASSERT_TRUE(write(userEntry, userEntryBytes));
  }

  // The command: what the desktop answers while it runs; the link opened, as by a browser that
  // Velto started (without Velto's variables); then it waits for its end, or ends itself once
  // the link has arrived (GIO starts the program and returns; a link that comes after the run
  // goes nowhere).
  const QString command =
      uR"(xdg-mime query default x-scheme-handler/rizoder >"$HOME/during"
env -u VELTO_INSTANCE %1 "$1" && touch "$HOME/opened"
[ "$2" = wait ] && exec sleep 60
[ "$3" = arrives ] && until [ -e "$HOME/handled" ]; do sleep 0.1; done
exit 0)"_s.arg(QString::fromUtf8(c.opener));
  QProcess script;
  const bool waits = c.ending != Ending::exits;
  start(script, program(QString::fromUtf8(c.programFolder)), command,
        {kLink, waits ? u"wait"_s : u"end"_s, c.userHandler ? u""_s : u"arrives"_s});
  if (waits) {
    ASSERT_TRUE(waitForFile(c.userHandler ? u"opened"_s : u"handled"_s, &script))
        << script.readAll().toStdString();
    ::kill(static_cast<pid_t>(script.processId()),
           c.ending == Ending::terminated ? SIGTERM : SIGINT);
  }
  ASSERT_TRUE(script.waitForFinished(30000));
  const std::string output = script.readAll().toStdString();
  EXPECT_EQ(script.exitCode(),
            c.ending == Ending::exits ? 0 : (c.ending == Ending::terminated ? 143 : 130))
      << output;

  const QByteArray during = contents(path(u"during"_s)).value_or("(none)").trimmed();
  if (c.userHandler) {
    EXPECT_EQ(during, "my-velto.desktop") << "the user's handler was replaced";
    EXPECT_FALSE(contents(path(u"handled"_s))) << "the link went to the demo's program";
  } else {
    EXPECT_EQ(during, "velto-demo-links.desktop") << output;
    EXPECT_EQ(contents(path(u"handled"_s)), "demo\n1\n" + kLink.toUtf8() + '\n') << output;
    EXPECT_FALSE(QFile::exists(path(u"pwned"_s))) << "a shell read the link";
  }
  EXPECT_FALSE(contents(path(u"browsed"_s))) << "the link went to a browser";

  EXPECT_EQ(contents(list()), c.list) << output;
  EXPECT_FALSE(QFile::exists(entry()));
  if (c.userHandler) {
    EXPECT_EQ(contents(userEntry), userEntryBytes);
  } else {
    EXPECT_FALSE(QFileInfo::exists(path(u"data"_s))) << "a folder made for the run is left";
  }
  EXPECT_EQ(leftInTemporary(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    , LinkHandlerScriptTest,
    testing::Values(
        Case{"NoAssociationsAtAll", std::nullopt, false, "xdg-open", "bin", Ending::exits},
        Case{"AListWithADefaultGroupAndNoLastNewline",
             "[Default Applications]\ntext/html=firefox.desktop\n\n[Added Associations]\n"
             "image/png=gimp.desktop;",
             false, "xdg-open", "bin", Ending::terminated},
        Case{"AListWithoutADefaultGroup", "[Added Associations]\r\nimage/png=gimp.desktop;\r\n",
             false, "gio open", "bin", Ending::interrupted},
        Case{"AProgramFolderThatNeedsQuoting", std::nullopt, false, "gio open",
             "my $programs \"and\" `more`", Ending::exits},
        // xdg-open's own reader splits the Exec line at spaces and takes no quotes.
        Case{"AProgramFolderWithSpacesForXdgOpen", std::nullopt, false, "xdg-open", "my programs",
             Ending::exits},
        Case{"TheUsersOwnHandler",
             "[Default Applications]\nx-scheme-handler/rizoder=my-velto.desktop\n", true,
             "xdg-open", "bin", Ending::terminated}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Opens the link as a browser Velto started would, outside any run: the exit code of xdg-open.
int openLink(const QProcessEnvironment& environment) {
  QProcess opener;
  QProcessEnvironment without = environment;
  without.remove(u"VELTO_INSTANCE"_s);
  opener.setProcessEnvironment(without);
  opener.start(u"xdg-open"_s, {kLink});
  opener.waitForFinished(30000);
  return opener.exitCode();
}

// A run ended by kill -9 leaves its entry and association: a link that comes then goes only to
// a Velto that runs and that the link names (--hand-over: the program never starts a Velto for
// it), and the next run takes them for its own left-overs, puts the files back and hands links
// over.
TEST_F(LinkHandlerScript, AKilledRunsLeftOversAreRecognisedAndReplaced) {
  const QByteArray before = "[Default Applications]\ntext/html=firefox.desktop\n";
  ASSERT_TRUE(write(list(), before));
  const QString velto = program();
  QProcess killed;
  start(killed, velto, uR"(echo $$ >"$HOME/child"; touch "$HOME/opened"; exec sleep 60)"_s);
  ASSERT_TRUE(waitForFile(u"opened"_s, &killed)) << killed.readAll().toStdString();
  ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
  ASSERT_TRUE(killed.waitForFinished(30000));
  ::kill(static_cast<pid_t>(contents(path(u"child"_s)).value_or("0").trimmed().toInt()), SIGKILL);
  ASSERT_TRUE(QFile::exists(entry())) << "the killed run cleaned up after all";

  EXPECT_EQ(openLink(environment()), 0);
  EXPECT_EQ(contents(path(u"handled"_s)), "demo\n2\n--hand-over\n" + kLink.toUtf8() + '\n')
      << "a link after the run may only be handed over";
  EXPECT_FALSE(contents(path(u"browsed"_s))) << "a link after the run went to a browser";
  QFile::remove(path(u"handled"_s));

  const std::string output = openTheDemoLinkInARun(velto);
  EXPECT_FALSE(contents(path(u"browsed"_s)));
  EXPECT_EQ(contents(list()), before) << output;
  EXPECT_FALSE(QFileInfo::exists(path(u"data"_s))) << output;
  EXPECT_EQ(leftInTemporary(), QStringList());
}

// The run ends while the desktop looks up the link's program: the link still finds the run's
// entry, whose launcher now only hands it over to a running Velto, and never falls back to the
// browser.
TEST_F(LinkHandlerScript, ALinkLookedUpAsTheRunEndsNeverReachesABrowser) {
  // xdg-mime as xdg-open calls it: once it has answered, the run is signalled, and the answer
  // comes back only after the run has taken its association away.
  const QString realXdgMime = QStandardPaths::findExecutable(u"xdg-mime"_s);
  ASSERT_FALSE(realXdgMime.isEmpty());
  ASSERT_TRUE(write(path(u"path/xdg-mime"_s),
                    uR"sh(#!/bin/sh
answer=$("%1" "$@")
if [ "$1" = query ] && [ -e "$HOME/resolving" ]; then
  rm -f "$HOME/resolving"
  kill -TERM "$(cat "$HOME/script.pid")"
  while grep -qs velto-demo-links "$XDG_CONFIG_HOME/mimeapps.list"; do sleep 0.05; done
  sleep 0.2
fi
printf '%s
' "$answer"
)sh"_s.arg(realXdgMime)
                        .toUtf8()));
  QProcess script;
  start(script, program(),
        uR"(echo $PPID >"$HOME/script.pid"; touch "$HOME/resolving"
(env -u VELTO_INSTANCE xdg-open "$1"; touch "$HOME/resolved") &
wait)"_s,
        {kLink});
  ASSERT_TRUE(script.waitForFinished(30000));
  EXPECT_EQ(script.exitCode(), 143);
  ASSERT_TRUE(waitForFile(u"resolved"_s)) << script.readAll().toStdString();
  EXPECT_FALSE(contents(path(u"browsed"_s))) << "the link with its tokens went to a browser";
  EXPECT_FALSE(QFile::exists(list()));
  EXPECT_FALSE(QFileInfo::exists(path(u"data"_s)));
  EXPECT_EQ(leftInTemporary(), QStringList());
}

// Association files the handler cannot go into are left as they are, and the run goes on with the
// cause, its fix and the way to sign in without them; the command runs all the same.
TEST_F(LinkHandlerScript, AssociationFilesItCannotUseAreLeftAloneWithTheCauseNamed) {
  const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
  const QFile::Permissions readOnlyFolder =
      readOnly | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
  const QByteArray before = "[Default Applications]\ntext/html=firefox.desktop\n";
  enum class Setup { readOnlyList, readOnlyFolder, linksInALoop };
  const QString readOnlyCause =
      list() + u" or "_s + path(u"data/applications"_s) + u" is read-only."_s;
  const struct {
    const char* name;
    Setup setup;
    QString cause;
    QString fix;
  } cases[] = {
      {"a read-only list", Setup::readOnlyList, readOnlyCause, u"make them writable (chmod u+w)"_s},
      {"a read-only folder without a list", Setup::readOnlyFolder, readOnlyCause,
       u"make them writable (chmod u+w)"_s},
      {"a list in a loop of symbolic links", Setup::linksInALoop,
       list() + u" is a symbolic link that leads back to itself."_s,
       u"point it at a file (or remove it)"_s},
  };
  const QString velto = program();
  const QString loopBack = path(u"config/loop.list"_s);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(list());
    if (c.setup == Setup::readOnlyList) {
      ASSERT_TRUE(write(list(), before));
      ASSERT_TRUE(QFile::setPermissions(list(), readOnly));
    } else if (c.setup == Setup::readOnlyFolder) {
      ASSERT_TRUE(QFile::setPermissions(path(u"config"_s), readOnlyFolder));
    } else {
      ASSERT_TRUE(QFile::link(u"loop.list"_s, list()));
      ASSERT_TRUE(QFile::link(u"mimeapps.list"_s, loopBack));
    }
    QProcess script;
    start(script, velto,
          uR"(xdg-mime query default x-scheme-handler/rizoder >"$HOME/during"; exit 0)"_s);
    ASSERT_TRUE(script.waitForFinished(30000));
    const QString output = QString::fromUtf8(script.readAll());
    QFile::setPermissions(path(u"config"_s), readOnlyFolder | QFile::WriteOwner);
    EXPECT_EQ(script.exitCode(), 0) << output.toStdString();
    EXPECT_EQ(contents(path(u"during"_s)).value_or("(none)").trimmed(), "");
    EXPECT_TRUE(output.contains(u"cannot be handed to this run: "_s + c.cause))
        << output.toStdString();
    EXPECT_TRUE(output.contains(u"Your files are left as they are.\n  To sign in, "_s + c.fix))
        << output.toStdString();
    EXPECT_EQ(output.contains(u"read-only"_s), c.setup != Setup::linksInALoop)
        << output.toStdString();
    EXPECT_TRUE(output.contains(u"click \"Show the link\" on its page"_s)) << output.toStdString();
    EXPECT_TRUE(output.contains(u"VELTO_INSTANCE=demo "_s + velto)) << output.toStdString();
    if (c.setup == Setup::readOnlyList) {
      EXPECT_EQ(contents(list()), before);
      EXPECT_FALSE(QFileInfo(list()).permissions() & QFile::WriteOwner);
    } else if (c.setup == Setup::readOnlyFolder) {
      EXPECT_FALSE(QFileInfo::exists(list()));
    } else {
      EXPECT_EQ(QFileInfo(list()).symLinkTarget(), loopBack);
      EXPECT_EQ(QFileInfo(loopBack).symLinkTarget(), list());
      QFile::remove(loopBack);
    }
    EXPECT_FALSE(QFileInfo::exists(path(u"data"_s))) << output.toStdString();
    EXPECT_EQ(leftInTemporary(), QStringList());
  }
}

// A signal that comes while the files are set up (Ctrl+C) or put back (run-demo's SIGTERM) waits
// for that step: it never leaves a file half done, nor takes the run's own line for someone
// else's change. A signal before the command runs ends the run without it.
TEST_F(LinkHandlerScript, ASignalBetweenItsStepsWaitsForThemAndKeepsTheBytes) {
  // Blank lines at the end, which a rewrite through the shell would lose.
  const QByteArray before = "[Default Applications]\ntext/html=firefox.desktop\n\n\n";
  const struct {
    const char* name;
    const char* tool;       // the step after which the signal comes, from that tool
    const char* condition;  // when the tool signals (its arguments)
    const char* signal;
    bool commandRuns;
    int exitCode;
  } cases[] = {
      {"Ctrl+C while the association is written", "awk",
       R"(case "$2" in line=*) ;; *) false ;; esac)", "INT", false, 130},
      {"SIGTERM while the files are put back", "cmp", "true", "TERM", true, 0},
  };
  const QString velto = program();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(write(list(), before));
    QFile::remove(path(u"ran"_s));
    QFile::remove(path(u"signalled"_s));
    const QString tool = QString::fromLatin1(c.tool);
    const QString real = QStandardPaths::findExecutable(tool);
    ASSERT_FALSE(real.isEmpty());
    // The tool does its work, then signals the script, which called it.
    ASSERT_TRUE(write(path(u"path/"_s + tool),
                      uR"sh(#!/bin/sh
"%1" "$@"
status=$?
if %2 && [ ! -e "$HOME/signalled" ]; then
  touch "$HOME/signalled"
  kill -%3 "$PPID"
fi
exit $status
)sh"_s.arg(real, QString::fromLatin1(c.condition), QString::fromLatin1(c.signal))
                          .toUtf8()));
    QProcess script;
    start(script, velto, uR"(touch "$HOME/ran")"_s);
    ASSERT_TRUE(script.waitForFinished(30000));
    const std::string output = script.readAll().toStdString();
    QFile::remove(path(u"path/"_s + tool));
    ASSERT_TRUE(QFile::exists(path(u"signalled"_s))) << output;
    EXPECT_EQ(script.exitCode(), c.exitCode) << output;
    EXPECT_EQ(QFile::exists(path(u"ran"_s)), c.commandRuns) << output;
    EXPECT_EQ(contents(list()), before) << output;
    EXPECT_EQ(output.find("changed during the run"), std::string::npos) << output;
    EXPECT_FALSE(QFileInfo::exists(path(u"data"_s))) << output;
    EXPECT_EQ(leftInTemporary(), QStringList());
  }
}

// A list that is a symbolic link (into a folder of dotfiles, say) is followed: the file it names
// holds the association for the run and is as it was after; the link stays, also a dangling one.
TEST_F(LinkHandlerScript, ALinkedListIsFollowedAndStaysALink) {
  const std::optional<QByteArray> targets[] = {"[Added Associations]\nimage/png=gimp.desktop;\n",
                                               std::nullopt};
  const QString velto = program();
  const QString target = path(u"dotfiles/mimeapps.list"_s);
  ASSERT_TRUE(QDir().mkpath(path(u"dotfiles"_s)));
  ASSERT_TRUE(QFile::link(u"../dotfiles/mimeapps.list"_s, list()));
  for (const auto& before : targets) {
    SCOPED_TRACE(before ? "a link to a file" : "a dangling link");
    QFile::remove(target);
    QFile::remove(path(u"handled"_s));
    if (before) {
      ASSERT_TRUE(write(target, *before));
    }
    openTheDemoLinkInARun(velto);
    EXPECT_EQ(QFileInfo(list()).symLinkTarget(), target) << "the link was replaced";
    EXPECT_EQ(contents(target), before);
    EXPECT_FALSE(QFileInfo::exists(path(u"data"_s)));
    EXPECT_EQ(leftInTemporary(), QStringList());
  }
}

}  // namespace
}  // namespace velto
