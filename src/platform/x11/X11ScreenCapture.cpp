#include "platform/x11/X11ScreenCapture.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSysInfo>

// After the Qt headers.
#include "platform/x11/X11Connection.h"
// After Xlib.
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace velto {

namespace {

// The pixels as QImage::Format_RGB32 keeps them: 32 bits a pixel, 0x??RRGGBB in the host's order.
bool isRgb32(const XImage& image) {
  const int hostOrder = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? LSBFirst : MSBFirst;
  return image.bits_per_pixel == 32 && image.byte_order == hostOrder &&
         image.red_mask == 0xff0000 && image.green_mask == 0xff00 && image.blue_mask == 0xff;
}

}  // namespace

QImage X11ScreenCapture::grabThroughSharedMemory(QRect area) {
  Display* display = x11::qtDisplay();
  if (!display || area.isEmpty() || !XShmQueryExtension(display)) return {};
  const int screen = DefaultScreen(display);
  XShmSegmentInfo segment{};
  XImage* image =
      XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                      ZPixmap, nullptr, &segment, area.width(), area.height());
  if (!image) return {};
  const auto destroy = [image] {
    image->data = nullptr;  // the segment's, not XDestroyImage's to free
    XDestroyImage(image);
  };
  if (!isRgb32(*image)) {
    destroy();
    return {};
  }
  segment.shmid =
      shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
  if (segment.shmid == -1) {
    destroy();
    return {};
  }
  segment.shmaddr = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  bool taken = false;
  if (segment.shmaddr != reinterpret_cast<char*>(-1)) {
    image->data = segment.shmaddr;
    segment.readOnly = False;
    x11::ErrorTrap trap(display);
    XShmAttach(display, &segment);
    // The image's answer comes after the server has attached the segment, or failed to.
    taken =
        XShmGetImage(display, RootWindow(display, screen), image, area.x(), area.y(), AllPlanes) &&
        !trap.failed();
    XShmDetach(display, &segment);
    XFlush(display);
  }
  // The segment goes once the server and the picture have let go of it.
  shmctl(segment.shmid, IPC_RMID, nullptr);
  const QSize size(image->width, image->height);
  const qsizetype bytesPerLine = image->bytes_per_line;
  destroy();
  if (segment.shmaddr == reinterpret_cast<char*>(-1)) return {};
  if (!taken) {
    shmdt(segment.shmaddr);
    return {};
  }
  // The picture stays in the segment, not copied: it is let go of where the picture's last copy
  // goes (the save's worker, say).
  const auto release = [](void* address) { shmdt(address); };
  return QImage(reinterpret_cast<uchar*>(segment.shmaddr), size.width(), size.height(),
                bytesPerLine, QImage::Format_RGB32, release, segment.shmaddr);
}

QImage X11ScreenCapture::grabThroughGetImage(QRect area) {
  QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary || area.isEmpty()) return {};
  // grabWindow(0) takes the root window; the geometry picks the area out of it.
  return primary->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

QCoro::Task<QImage> X11ScreenCapture::captureScreen(QRect screen) {
  QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) co_return QImage();
  const QRect area = screen.isEmpty() ? primary->geometry() : screen;
  QImage picture = grabThroughSharedMemory(area);
  if (picture.isNull()) picture = grabThroughGetImage(area);
  co_return picture;
}

}  // namespace velto
