// The main of every test executable: each test process gets its own HOME and XDG folders, so
// no test reads or writes the real user's files.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifdef VELTO_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/velto-test-XXXXXX"));
  if (!home.isValid()) {
    return 1;
  }
  const QByteArray root = QFile::encodeName(home.path());
  const std::pair<const char*, const char*> folders[] = {
      {"HOME", ""},
      {"XDG_CONFIG_HOME", "/.config"},
      {"XDG_DATA_HOME", "/.local/share"},
      {"XDG_CACHE_HOME", "/.cache"},
      {"XDG_STATE_HOME", "/.local/state"},
      {"XDG_RUNTIME_DIR", "/runtime"},
  };
  for (const auto& [name, suffix] : folders) {
    const QByteArray path = root + suffix;
    QDir().mkpath(QFile::decodeName(path));
    qputenv(name, path);
  }
  QFile::setPermissions(QFile::decodeName(root + "/runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qunsetenv("VELTO_CONFIG");
  qputenv("NO_PROXY", "127.0.0.1,localhost");

  testing::InitGoogleTest(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) {
    return RUN_ALL_TESTS();  // listing happens at build or discovery time, maybe with no display
  }
  TestApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
