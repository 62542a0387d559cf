#include "platform/sim/SimScreenCapture.h"

#include <QPainter>

namespace velto {

QCoro::Task<QImage> SimScreenCapture::captureScreen(QRect /*screen*/) {
  ++captures;
  if (whileTaking) whileTaking();
  if (!readable) co_return QImage();
  QImage image(screenSize, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(image.rect(), QColor(30, 60, 90));
  painter.fillRect(QRect(QPoint(0, 0), screenSize / 2), QColor(200, 180, 40));
  painter.end();
  co_return image;
}

}  // namespace velto
