#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/Settings.h"

namespace velto {
namespace {

TEST(Settings, FallsBackToCompiledDefaultsAndReadsTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("velto.conf"));
  {
    Settings empty(path);
    EXPECT_EQ(empty.authProjectUrl(), QStringLiteral("YOUR_SUPABASE_URL"));
    EXPECT_EQ(empty.toggleVeltoHotkey(), QStringLiteral("Ctrl+Shift+Y"));
    EXPECT_EQ(empty.backendBaseUrl().scheme(), QStringLiteral("https"));
    EXPECT_TRUE(empty.excludedWindowClasses().contains(QStringLiteral("gnome-terminal")));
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
}

TEST(Settings, VeltoConfigNamesTheFile) {
  qputenv("VELTO_CONFIG", "/tmp/elsewhere/demo.conf");
  EXPECT_EQ(Settings::defaultFilePath(), QStringLiteral("/tmp/elsewhere/demo.conf"));
  qunsetenv("VELTO_CONFIG");
  EXPECT_TRUE(Settings::defaultFilePath().endsWith(QStringLiteral("/.config/velto/velto.conf")));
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
