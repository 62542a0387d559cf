// Another application for the X11 clipboard tests: it puts the given files' bytes on the
// clipboard as one item under the given types, says "ready" and serves the clipboard until it is
// killed or its standard input closes (the test has gone).
//
//   velto_clipboard_owner [--x11 | --velto] <type> <file> [<type> <file>]...
//
// By default a plain Qt program (QMimeData) offers them, as Qt applications do. With --x11 the
// types are X11 targets that plain Xlib offers byte for byte: Qt would offer text/plain's bytes
// under UTF8_STRING too, where GTK offers different line endings under each. With --velto
// Velto's X11Clipboard writes them, and the program quits as Velto does, so that Qt hands the
// clipboard to a clipboard manager. With --x11, each "copy" line on standard input takes the
// clipboard again, as a second copy in the same application does, and is answered "copied".
#include <unistd.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "platform/x11/X11Clipboard.h"

// After the Qt headers: Xlib's macros clash with Qt's names.
#include "XSelection.h"

namespace {

using Items = QList<std::pair<QString, QByteArray>>;

void announce(const char* line) {
  std::puts(line);
  std::fflush(stdout);
}

int serveX11Targets(const Items& items) {
  namespace xs = velto::test::xselection;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("no X display\n", stderr);
    return 2;
  }
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = xs::atom(display, "CLIPBOARD");
  const Atom targets = xs::atom(display, "TARGETS");
  const Atom timestamp = xs::atom(display, "TIMESTAMP");
  QList<std::pair<Atom, QByteArray>> offered;
  for (const auto& [type, bytes] : items) {
    offered.append({xs::atom(display, type.toLatin1().constData()), bytes});
  }
  Time ownedSince = CurrentTime;
  const auto take = [&] {
    ownedSince = xs::serverTime(display, window);
    XSetSelectionOwner(display, clipboard, window, ownedSince);
    return XGetSelectionOwner(display, clipboard) == window;
  };
  if (!take()) return 2;
  announce("ready");

  QByteArray input;
  for (;;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != SelectionRequest) continue;
      const XSelectionRequestEvent& request = event.xselectionrequest;
      const auto found =
          std::ranges::find(offered, request.target, &std::pair<Atom, QByteArray>::first);
      if (request.target == targets) {
        QList<unsigned long> atoms{targets, timestamp};
        for (const auto& [target, bytes] : offered)
          atoms.append(target);
        xs::replyLongs(display, request, XA_ATOM, atoms);
      } else if (request.target == timestamp) {
        xs::replyLongs(display, request, XA_INTEGER, {ownedSince});
      } else if (found != offered.end()) {
        xs::replyBytes(display, request, found->first, found->second);
      } else {
        xs::reply(display, request, None);
      }
    }
    pollfd sources[] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    poll(sources, 2, -1);
    if (sources[1].revents) {
      char buffer[256];
      const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got <= 0) break;
      input.append(buffer, got);
      for (qsizetype end = input.indexOf('\n'); end >= 0; end = input.indexOf('\n')) {
        if (input.left(end).trimmed() == "copy" && take()) announce("copied");
        input.remove(0, end + 1);
      }
    }
  }
  XCloseDisplay(display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i)
    arguments.append(QString::fromLocal8Bit(argv[i]));
  const QString mode = arguments.value(0).startsWith(u"--") ? arguments.takeFirst() : QString();
  if (arguments.isEmpty() || arguments.size() % 2 != 0 ||
      !(mode.isEmpty() || mode == u"--x11" || mode == u"--velto")) {
    std::fputs("usage: velto_clipboard_owner [--x11 | --velto] <type> <file> [<type> <file>]...\n",
               stderr);
    return 2;
  }
  Items items;
  for (qsizetype i = 0; i < arguments.size(); i += 2) {
    QFile file(arguments[i + 1]);
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
      return 2;
    }
    items.append({arguments[i], file.readAll()});
  }
  if (mode == u"--x11") return serveX11Targets(items);

  QGuiApplication app(argc, argv);
  // After the application, as in Velto, so that it goes first.
  std::optional<velto::X11Clipboard> port;
  if (mode == u"--velto") {
    port.emplace();
    port->write(items);
  } else {
    auto data = std::make_unique<QMimeData>();
    for (const auto& [type, bytes] : items)
      data->setData(type, bytes);
    QGuiApplication::clipboard()->setMimeData(data.release());
  }

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
    char buffer[64];
    if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
      app.quit();
    }
  });
  announce("ready");
  return QGuiApplication::exec();
}
