#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "Artifacts.h"
#include "TestSupport.h"
#include "capture/ScreenshotManager.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/SimDesktop.h"
#include "platform/x11/X11ScreenCapture.h"

// After the Qt headers.
#include <X11/Xlib.h>

namespace velto {
namespace {

// Whether the test's X server offers shared memory; the case runs on one that does and on one
// started without it (VELTO_WITHOUT_SHARED_MEMORY).
bool serverOffersSharedMemory() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  int opcode = 0;
  int event = 0;
  int error = 0;
  return x11 && XQueryExtension(x11->display(), "MIT-SHM", &opcode, &event, &error);
}

#ifdef VELTO_WITHOUT_SHARED_MEMORY
constexpr bool kSharedMemory = false;
#else
constexpr bool kSharedMemory = true;
#endif

// Four coloured quarters and a diagonal, so that a picture shifted, flipped or with its colour
// channels swapped differs.
class PatternWindow : public QRasterWindow {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const int w = width() / 2;
    const int h = height() / 2;
    painter.fillRect(0, 0, w, h, QColor(200, 30, 40));
    painter.fillRect(w, 0, width() - w, h, QColor(20, 180, 60));
    painter.fillRect(0, h, w, height() - h, QColor(30, 50, 210));
    painter.fillRect(w, h, width() - w, height() - h, QColor(240, 220, 20));
    painter.setPen(QPen(Qt::white, 3));
    painter.drawLine(0, 0, width(), height());
  }
};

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

// Through shared memory the picture is the one GetImage reads, pixel for pixel, of the whole
// screen and of a part of it away from the corner (a second monitor's); a server that offers no
// shared memory gives GetImage's picture.
TEST(X11Screenshot, SharedMemoryGivesGetImagesPictureAndGetImageStandsInWithoutIt) {
  ASSERT_EQ(serverOffersSharedMemory(), kSharedMemory);
  PatternWindow window;
  window.setFlags(Qt::Window | Qt::X11BypassWindowManagerHint);  // where it is put
  window.setGeometry(120, 90, 400, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The window's red quarter, once painted.
  const QColor red(200, 30, 40);
  const QPoint inRed = window.geometry().topLeft() + QPoint(150, 30);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return X11ScreenCapture::grabThroughGetImage(QRect(inRed, QSize(1, 1))).pixelColor(0, 0) == red;
  }));

  X11ScreenCapture capture;
  const QRect whole = QGuiApplication::primaryScreen()->geometry();
  const QRect part(100, 80, 640, 480);
  for (const QRect& area : {whole, part}) {
    SCOPED_TRACE(testing::Message()
                 << area.x() << "," << area.y() << " " << area.width() << "x" << area.height());
    const QImage expected = X11ScreenCapture::grabThroughGetImage(area);
    ASSERT_EQ(expected.size(), area.size());
    const QImage shared = X11ScreenCapture::grabThroughSharedMemory(area);
    const QImage captured = test::await(capture.captureScreen(area));
    if (kSharedMemory) {
      ASSERT_EQ(shared.size(), area.size());
      EXPECT_TRUE(shared.convertToFormat(expected.format()) == expected);
    } else {
      EXPECT_TRUE(shared.isNull());
    }
    ASSERT_EQ(captured.size(), area.size());
    EXPECT_TRUE(captured.convertToFormat(expected.format()) == expected);
    EXPECT_EQ(captured.pixelColor(inRed - area.topLeft()), red);
    test::saveArtifact(captured, (kSharedMemory ? QStringLiteral("screen-through-shared-memory-")
                                                : QStringLiteral("screen-through-getimage-")) +
                                     QString::number(area.width()));
  }
}

}  // namespace
}  // namespace velto
