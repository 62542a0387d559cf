#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/Instance.h"
#include "core/Settings.h"
#include "core/StateFile.h"
#include "core/UserEnvironment.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

TEST(Settings, FallsBackToCompiledDefaultsAndReadsTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("velto.conf"));
  {
    Settings empty(path);
    EXPECT_EQ(empty.authProjectUrl(), QStringLiteral("YOUR_SUPABASE_URL"));
    EXPECT_EQ(empty.toggleVeltoHotkey(), QStringLiteral("Ctrl+Shift+Y"));
    EXPECT_EQ(empty.backendBaseUrl().scheme(), QStringLiteral("https"));
    EXPECT_FALSE(empty.excludedWindowClasses()) << "the capture's own list holds";
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "[backend]\nbaseUrl=http://127.0.0.1:5000/api/v1\n"
      "[capture]\nexcludedWindowClasses=XTerm, kitty\n");
  file.close();

  Settings configured(path);
  EXPECT_EQ(configured.backendBaseUrl(), QUrl(QStringLiteral("http://127.0.0.1:5000/api/v1")));
  EXPECT_EQ(configured.toggleVeltoHotkey(), QStringLiteral("Ctrl+Shift+Y"));
  EXPECT_EQ(configured.excludedWindowClasses(), (QStringList{"xterm", "kitty"}));
  // Listed empty: nothing is excluded.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("[capture]\nexcludedWindowClasses=\n");
  file.close();
  EXPECT_EQ(Settings(path).excludedWindowClasses(), QStringList());
}

QString written(const QTemporaryDir& dir, const QByteArray& content) {
  const QString path = dir.filePath(QStringLiteral("velto.conf"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  file.write(content);
  return path;
}

// The file as people write it by hand and as QSettings wrote it for older versions.
TEST(Settings, ReadsTheFileAsWritten) {
  struct Case {
    const char* name;
    QByteArray content;
    const char* key;
    QString value;
  };
  const Case cases[] = {
      {"# comment", "# mine\n[backend]\nbaseUrl=http://127.0.0.1:1/api/v1\n", "backend/baseUrl",
       QStringLiteral("http://127.0.0.1:1/api/v1")},
      {"; and indented comments", "  ; mine\n[hotkeys]\n\t# on\ntoggleVelto = Alt+Space\n",
       "hotkeys/toggleVelto", QStringLiteral("Alt+Space")},
      {"; after a value", "[hotkeys]\ntoggleVelto=Alt+Space ; mine\n", "hotkeys/toggleVelto",
       QStringLiteral("Alt+Space")},
      {"# inside a value", "[hotkeys]\ntoggleVelto=Ctrl+#\n", "hotkeys/toggleVelto",
       QStringLiteral("Ctrl+#")},
      {"quoted, with ; and spaces", "[auth]\nanonKey = \" a;b \"\n", "auth/anonKey",
       QStringLiteral(" a;b ")},
      {"escapes", "[auth]\nanonKey=\"a\\\"b\\\\c\\x41\"\n", "auth/anonKey",
       QStringLiteral("a\"b\\cA")},
      {"a doubled @", "[auth]\nanonKey=@@key\n", "auth/anonKey", QStringLiteral("@key")},
      {"a list", "[capture]\nexcludedWindowClasses=XTerm, kitty\n", "capture/excludedWindowClasses",
       QStringLiteral("XTerm, kitty")},
      {"[General] and a nested key", "[General]\nbackend\\baseUrl=https://a.example\n",
       "backend/baseUrl", QStringLiteral("https://a.example")},
      {"CR LF and a byte order mark", "\xef\xbb\xbf[backend]\r\nbaseUrl=https://b.example\r\n",
       "backend/baseUrl", QStringLiteral("https://b.example")},
      {"the last of two", "[auth]\nanonKey=a\nanonKey=b\n", "auth/anonKey", QStringLiteral("b")},
      {"an empty value", "[auth]\nanonKey=\n", "auth/anonKey", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const Settings settings(written(dir, c.content));
    EXPECT_EQ(settings.problem(), std::nullopt);
    EXPECT_EQ(settings.value(c.key), c.value);
    EXPECT_TRUE(settings.contains(c.key));
  }
}

// A file with a line Velto cannot read is not used: the reason names the line.
TEST(Settings, NamesTheLineItCannotRead) {
  const QByteArray before = "[backend]\nbaseUrl=https://x.example\n";
  const std::pair<QByteArray, QString> cases[] = {
      {"[auth]\nanonKey key\n",
       QStringLiteral("line 4 is not a setting (name = value), a [section] heading or a comment")},
      {"# mine\n\n[auth\n", QStringLiteral("line 5 has no closing ] for its heading")},
      {"[ ]\n", QStringLiteral("line 3 is a heading without a name")},
      {"[auth]\n = key\n", QStringLiteral("line 4 has no name before its =")},
      {"[auth]\nanonKey=\"key\n",
       QStringLiteral("line 4 has a quotation mark (\") that is not closed")},
      {"[auth]\nanonKey=key\\\n", QStringLiteral("line 4 ends in a backslash")},
      {"[auth]\nanonKey=caf\xe9\n", QStringLiteral("line 4 is not UTF-8 text")},
  };
  for (const auto& [content, reason] : cases) {
    SCOPED_TRACE(content.toStdString());
    QTemporaryDir dir;
    const Settings settings(written(dir, before + content));
    EXPECT_EQ(settings.problem(), reason);
    EXPECT_FALSE(settings.contains(Settings::kBackendBaseUrl)) << "no part of the file is used";
  }
}

// A link is followed; a link that leads back to itself is told, never taken as no file.
TEST(Settings, FollowsALinkAndRefusesALoop) {
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("dotfiles/velto.conf"));
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("dotfiles"))));
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[auth]\nanonKey=linked\n");
  file.close();
  const QString link = dir.filePath(QStringLiteral("velto.conf"));
  ASSERT_TRUE(QFile::link(target, link));
  EXPECT_EQ(Settings(link).authAnonKey(), QStringLiteral("linked"));

  const QString self = dir.filePath(QStringLiteral("self.conf"));
  ASSERT_TRUE(QFile::link(self, self));
  const QString first = dir.filePath(QStringLiteral("a.conf"));
  const QString second = dir.filePath(QStringLiteral("b.conf"));
  ASSERT_TRUE(QFile::link(second, first));
  ASSERT_TRUE(QFile::link(first, second));
  for (const QString& looped : {self, first}) {
    EXPECT_EQ(Settings(looped).problem(),
              QStringLiteral("it is a symbolic link that leads back to itself"));
  }
  EXPECT_EQ(Settings(dir.filePath(QStringLiteral("gone.conf"))).problem(), std::nullopt);
}

// Velto's state: in its own file under $XDG_STATE_HOME (only an absolute one), a key it does not
// hold yet read from the settings file, which keeps it.
TEST(StateFile, KeepsItsOwnFileAndStartsFromTheSettings) {
  const QByteArray saved = qgetenv("XDG_STATE_HOME");
  const std::pair<const char*, QString> places[] = {
      {"/var/tmp/state", QStringLiteral("/var/tmp/state/velto/state.conf")},
      {"relative/state", QDir::homePath() + QStringLiteral("/.local/state/velto/state.conf")},
      {"", QDir::homePath() + QStringLiteral("/.local/state/velto/state.conf")},
  };
  for (const auto& [variable, path] : places) {
    qputenv("XDG_STATE_HOME", variable);
    EXPECT_EQ(StateFile::defaultFilePath(), path) << variable;
  }
  qputenv("XDG_STATE_HOME", saved);

  QTemporaryDir dir;
  const QByteArray older = "[updates]\nlastCheckTime=2025-01-01T00:00:00.000Z\n";
  const Settings settings(written(dir, older));
  const QString statePath = dir.filePath(QStringLiteral("state/velto/state.conf"));
  {
    StateFile state(statePath, settings);
    EXPECT_EQ(state.value("updates/lastCheckTime"), QStringLiteral("2025-01-01T00:00:00.000Z"));
    state.setValue("updates/lastCheckTime", QStringLiteral("2026-01-01T00:00:00.000Z"));
  }
  EXPECT_EQ(StateFile(statePath, settings).value("updates/lastCheckTime"),
            QStringLiteral("2026-01-01T00:00:00.000Z"));
  QFile file(settings.filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), older);
}

TEST(Settings, VeltoConfigNamesTheFile) {
  qputenv("VELTO_CONFIG", "/tmp/elsewhere/demo.conf");
  EXPECT_EQ(Settings::defaultFilePath(), QStringLiteral("/tmp/elsewhere/demo.conf"));
  qunsetenv("VELTO_CONFIG");
  EXPECT_TRUE(Settings::defaultFilePath().endsWith(QStringLiteral("/.config/velto/velto.conf")));
}

// A Velto with an instance of its own (the demo) reads and keeps nothing of an installed Velto's:
// its settings and state go to folders of its name.
TEST(Instance, KeepsSettingsAndStateInFoldersOfItsName) {
  const QByteArray savedState = qgetenv("XDG_STATE_HOME");
  qunsetenv("XDG_STATE_HOME");
  qunsetenv("VELTO_CONFIG");
  const std::pair<const char*, QString> cases[] = {
      {"", QStringLiteral("velto")},
      {"demo", QStringLiteral("velto-demo")},
      {"../my demo", QStringLiteral("velto----my-demo")},
  };
  for (const auto& [variable, name] : cases) {
    qputenv("VELTO_INSTANCE", variable);
    EXPECT_EQ(Instance::name(), name) << variable;
    EXPECT_TRUE(Settings::defaultFilePath().endsWith(u"/.config/"_s + name + u"/velto.conf"_s))
        << Settings::defaultFilePath().toStdString();
    EXPECT_EQ(StateFile::defaultFilePath(),
              QDir::homePath() + u"/.local/state/"_s + name + u"/state.conf"_s);
  }
  qunsetenv("VELTO_INSTANCE");
  qputenv("XDG_STATE_HOME", savedState);
}

// The programs Velto starts get the user's variables, not those that tell Velto how to run nor
// those it set for itself.
TEST(UserEnvironment, LeavesOutVeltosOwnVariables) {
  const char* own[] = {"VELTO_CONFIG", "VELTO_AUTOSTART_DIR", "VELTO_INSTANCE",
                       "VELTO_HOTKEY_OPTION", "QTWEBENGINE_DISABLE_SANDBOX"};
  for (const char* name : own)
    qputenv(name, "1");
  qputenv("VELTO_TEST_USERS_OWN", "kept");
  UserEnvironment::setForVelto("VELTO_TEST_SET_FOR_VELTO", "none");
  const QProcessEnvironment programs = UserEnvironment::forPrograms();
  for (const char* name : own) {
    EXPECT_FALSE(programs.contains(QString::fromLatin1(name))) << name;
    qunsetenv(name);
  }
  EXPECT_FALSE(programs.contains(u"VELTO_TEST_SET_FOR_VELTO"_s));
  EXPECT_EQ(qgetenv("VELTO_TEST_SET_FOR_VELTO"), "none") << "Velto itself runs with it";
  EXPECT_EQ(programs.value(u"VELTO_TEST_USERS_OWN"_s), u"kept"_s);
  EXPECT_EQ(programs.value(u"HOME"_s), QDir::homePath());
  qunsetenv("VELTO_TEST_USERS_OWN");
}

TEST(Settings, ServiceAddressesMustBeHttpsUnlessLoopback) {
  const std::pair<const char*, bool> cases[] = {
      {"https://api.example.com/api/v1", true},
      {"http://127.0.0.1:8080/api/v1", true},
      {"http://127.8.9.10/api/v1", true},
      {"http://[::1]:8080/api/v1", true},
      {"http://localhost:8080/api/v1", true},
      {"http://api.example.com/api/v1", false},
      {"http://127.0.0.1.example.com/api/v1", false},
      {"ftp://127.0.0.1/api/v1", false},
      {"YOUR_BACKEND_URL", false},
  };
  for (const auto& [url, expected] : cases) {
    EXPECT_EQ(isSecureServiceUrl(QUrl(QString::fromLatin1(url))), expected) << url;
  }
}

}  // namespace
}  // namespace velto
