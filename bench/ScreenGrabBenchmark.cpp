// The whole screen grabbed on the X display, through the X server's shared memory and through
// GetImage (Qt's screen grab), alternately: median and p95 of each (a plain program; release
// build, xcb on the display to measure):
//   DISPLAY=:N build/release/bench/velto_bench_screen_grab [grabs]
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/x11/X11ScreenCapture.h"

namespace {

double percentile(std::vector<double> times, double share) {
  std::sort(times.begin(), times.end());
  return times[std::min(times.size() - 1, size_t(share * double(times.size())))];
}

void print(const char* measure, const std::vector<double>& times) {
  if (times.empty()) {
    std::printf("%s: not taken\n", measure);
    return;
  }
  std::printf("%s: median %.1f ms, p95 %.1f ms\n", measure, percentile(times, 0.5),
              percentile(times, 0.95));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  const int grabs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  std::printf("screen %dx%d, %d grabs each\n", screen.width(), screen.height(), grabs);
  std::vector<double> shared;
  std::vector<double> getImage;
  for (int i = 0; i < grabs; ++i) {
    QElapsedTimer clock;
    clock.start();
    const bool sharedTaken = !velto::X11ScreenCapture::grabThroughSharedMemory(screen).isNull();
    if (sharedTaken) shared.push_back(double(clock.nsecsElapsed()) / 1e6);
    clock.restart();
    const bool getImageTaken = !velto::X11ScreenCapture::grabThroughGetImage(screen).isNull();
    if (getImageTaken) getImage.push_back(double(clock.nsecsElapsed()) / 1e6);
  }
  print("shared memory", shared);
  print("GetImage", getImage);
  return 0;
}
