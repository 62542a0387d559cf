#include "platform/x11/X11ScreenCapture.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace velto {

QCoro::Task<QImage> X11ScreenCapture::captureScreen(QRect screen) {
  QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) co_return QImage();
  // grabWindow(0) takes the root window; the geometry picks the screen out of it.
  const QRect geometry = screen.isEmpty() ? primary->geometry() : screen;
  co_return primary->grabWindow(0, geometry.x(), geometry.y(), geometry.width(), geometry.height())
      .toImage();
}

}  // namespace velto
