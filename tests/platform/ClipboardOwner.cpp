// Another application for the X11 clipboard tests: a plain Qt program that puts the given
// files' bytes on the clipboard as one item under the given types, says "ready" and serves the
// clipboard until it is killed or its standard input closes (the test has gone).
//
//   velto_clipboard_owner <type> <file> [<type> <file>]...
#include <unistd.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList arguments = QGuiApplication::arguments().mid(1);
  if (arguments.isEmpty() || arguments.size() % 2 != 0) {
    std::fputs("usage: velto_clipboard_owner <type> <file> [<type> <file>]...\n", stderr);
    return 2;
  }
  auto data = std::make_unique<QMimeData>();
  for (qsizetype i = 0; i < arguments.size(); i += 2) {
    QFile file(arguments[i + 1]);
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
      return 2;
    }
    data->setData(arguments[i], file.readAll());
  }
  QGuiApplication::clipboard()->setMimeData(data.release());

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
    char buffer[64];
    if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
      app.quit();
    }
  });
  std::puts("ready");
  std::fflush(stdout);
  return QGuiApplication::exec();
}
