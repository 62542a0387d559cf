// The demo's link handler (scripts/with-link-handler) in a private home: while its command runs the
// desktop hands Velto's links to the program it names, one argument, no shell; afterwards the
// user's association files are as they were, byte for byte, and a handler the user has is kept.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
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

class LinkHandlerScriptTest : public testing::TestWithParam<Case> {
 protected:
  QString path(const QString& name) const { return home.filePath(name); }

  QTemporaryDir home;
};

TEST_P(LinkHandlerScriptTest, HandsLinksOverAndLeavesTheUsersFilesAsTheyWere) {
  const Case& c = GetParam();
  const QString list = path(u"config/mimeapps.list"_s);
  const QString entry = path(u"data/applications/velto-demo-links.desktop"_s);
  const QString userEntry = path(u"data/applications/my-velto.desktop"_s);
  const QByteArray userEntryBytes =
      "[Desktop Entry]\nType=Application\nName=Mine\nExec=true %u\n"
      "MimeType=x-scheme-handler/rizoder;\n";
  ASSERT_TRUE(QDir().mkpath(path(u"config"_s)));
  if (c.list) ASSERT_TRUE(write(list, *c.list));
  if (c.userHandler) ASSERT_TRUE(write(userEntry, userEntryBytes));

  // The program the handler starts records its arguments, one a line, after their count.
  const QString program = path(QString::fromUtf8(c.programFolder) + u"/velto"_s);
  ASSERT_TRUE(write(program, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >>\"$HOME/handled\"\n"));
  // The command: what the desktop answers while it runs; the link opened; then it waits for its
  // end, or ends itself.
  const QString command =
      uR"(xdg-mime query default x-scheme-handler/rizoder >"$HOME/during"
%1 "$1" && touch "$HOME/opened"
[ "$2" = wait ] && exec sleep 60
exit 0)"_s.arg(QString::fromUtf8(c.opener));

  QProcessEnvironment environment;
  environment.insert(u"PATH"_s, QProcessEnvironment::systemEnvironment().value(u"PATH"_s));
  environment.insert(u"HOME"_s, home.path());
  environment.insert(u"XDG_CONFIG_HOME"_s, path(u"config"_s));
  environment.insert(u"XDG_DATA_HOME"_s, path(u"data"_s));
  environment.insert(u"XDG_DATA_DIRS"_s, path(u"system"_s));
  environment.insert(u"XDG_CONFIG_DIRS"_s, path(u"system-config"_s));
  environment.insert(u"XDG_RUNTIME_DIR"_s, home.path());
  // xdg-open looks for a link's program only in a graphical session; nothing here draws.
  environment.insert(u"DISPLAY"_s, u":0"_s);
  QProcess script;
  script.setProcessEnvironment(environment);
  script.setProcessChannelMode(QProcess::MergedChannels);
  script.setWorkingDirectory(home.path());
  const bool waits = c.ending != Ending::exits;
  script.start(
      QStringLiteral(VELTO_LINK_HANDLER_SCRIPT),
      {program, u"--"_s, u"sh"_s, u"-c"_s, command, u"sh"_s, kLink, waits ? u"wait"_s : u"end"_s});
  ASSERT_TRUE(script.waitForStarted(5000));
  if (waits) {
    for (int i = 0; i < 300 && !QFile::exists(path(u"opened"_s)); ++i)
      script.waitForFinished(100);
    ASSERT_TRUE(QFile::exists(path(u"opened"_s))) << script.readAll().toStdString();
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
    EXPECT_EQ(contents(path(u"handled"_s)), "1\n" + kLink.toUtf8() + '\n') << output;
    EXPECT_FALSE(QFile::exists(path(u"pwned"_s))) << "a shell read the link";
  }

  EXPECT_EQ(contents(list), c.list) << output;
  EXPECT_FALSE(QFile::exists(entry));
  if (c.userHandler) {
    EXPECT_EQ(contents(userEntry), userEntryBytes);
  } else {
    EXPECT_FALSE(QFileInfo::exists(path(u"data"_s))) << "a folder made for the run is left";
  }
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
        Case{"TheUsersOwnHandler",
             "[Default Applications]\nx-scheme-handler/rizoder=my-velto.desktop\n", true,
             "xdg-open", "bin", Ending::terminated}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velto
