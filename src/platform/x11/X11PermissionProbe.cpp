#include "platform/x11/X11PermissionProbe.h"

#include <QGuiApplication>

#include "platform/x11/X11Connection.h"

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace velto {

namespace {

// Qt's display when Qt runs on X11 (and not, say, on Wayland or offscreen).
Display* x11Display() {
  return QGuiApplication::platformName() == QStringLiteral("xcb") ? x11::qtDisplay() : nullptr;
}

}  // namespace

bool X11PermissionProbe::isAccessibilityGranted() {
  Display* display = x11Display();
  if (!display) return false;
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) return false;
  return x11::windowManagerCheckWindow(display).has_value();
}

bool X11PermissionProbe::isScreenRecordingGranted() {
  Display* display = x11Display();
  if (!display) return false;
  x11::ErrorTrap trap(display);
  XImage* pixel = XGetImage(display, DefaultRootWindow(display), 0, 0, 1, 1, AllPlanes, ZPixmap);
  if (!pixel) return false;
  XDestroyImage(pixel);
  return !trap.failed();
}

}  // namespace velto
