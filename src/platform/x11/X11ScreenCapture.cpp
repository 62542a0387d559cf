#include "platform/x11/X11ScreenCapture.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace velto {

QCoro::Task<QImage> X11ScreenCapture::captureScreenUnderPointer() {
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) co_return QImage();
  // grabWindow(0) takes the root window; the geometry picks this screen out of it.
  const QRect geometry = screen->geometry();
  co_return screen->grabWindow(0, geometry.x(), geometry.y(), geometry.width(), geometry.height())
      .toImage();
}

}  // namespace velto
