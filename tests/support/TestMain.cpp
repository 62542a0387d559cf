// The main of every test executable: each test process gets its own HOME and XDG folders, so
// no test reads or writes the real user's files.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "TestSupport.h"

#ifdef VELTO_TEST_WEB
#include "platform/WebEngineStartup.h"
#endif

#ifdef VELTO_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/velto-test-XXXXXX"));
  if (!home.isValid() || !velto::test::usePrivateHome(home.path())) {
    return 1;
  }
  qunsetenv("VELTO_CONFIG");
  qputenv("NO_PROXY", "127.0.0.1,localhost");

  testing::InitGoogleTest(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) {
    return RUN_ALL_TESTS();  // listing happens at build or discovery time, maybe with no display
  }
#ifdef VELTO_TEST_WEB
  // The engine's sandbox cannot run as root (CI containers) and isolates nothing in a test.
  if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
  velto::prepareWebEngine();
#endif
  TestApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
