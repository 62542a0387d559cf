#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "capture/ScreenshotManager.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/SimDesktop.h"
#include "platform/x11/X11ScreenCapture.h"

namespace velto {
namespace {

TEST(X11Screenshot, CapturesTheRealScreenAndWritesItScaled) {
  QTemporaryDir folder;
  MemoryClipboard clipboard;
  SimDesktop permissions(clipboard);  // grants screen recording
  X11ScreenCapture screen;
  ScreenshotManager screenshots(screen, permissions, folder.path());

  const auto path = test::await(screenshots.captureScreenshot());
  ASSERT_TRUE(path);
  const QSize screenSize = QGuiApplication::primaryScreen()->size();
  EXPECT_EQ(QImageReader(*path).size(),
            ScreenshotManager::calculateTargetSize(screenSize.width(), screenSize.height()));
}

}  // namespace
}  // namespace velto
