// A small rich-text editor for the X11 tests: one QTextEdit in a window, filled with the given
// HTML and the caret at the given offset. Each line on standard input asks for its state,
// answered as one line of JSON ({"text", "html", "caret", "anchor"}); it quits when standard
// input closes (the test has gone).
//
//   velto_test_editor [--html <html>] [--caret <offset>] [--title <title>]
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTextCursor>
#include <QTextEdit>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption html(QStringLiteral("html"), QStringLiteral("content"),
                                QStringLiteral("html"));
  const QCommandLineOption caret(QStringLiteral("caret"), QStringLiteral("caret offset"),
                                 QStringLiteral("offset"), QStringLiteral("0"));
  const QCommandLineOption title(QStringLiteral("title"), QStringLiteral("window title"),
                                 QStringLiteral("title"), QStringLiteral("Velto test editor"));
  parser.addOptions({html, caret, title});
  parser.process(app);

  QTextEdit editor;
  editor.setWindowTitle(parser.value(title));
  editor.setHtml(parser.value(html));
  QTextCursor cursor = editor.textCursor();
  cursor.setPosition(parser.value(caret).toInt());
  editor.setTextCursor(cursor);
  editor.resize(600, 300);
  editor.show();

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&app, &editor] {
    char buffer[256];
    if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
      app.quit();
      return;
    }
    QJsonObject state;
    state.insert(QStringLiteral("text"), editor.toPlainText());
    state.insert(QStringLiteral("html"), editor.toHtml());
    state.insert(QStringLiteral("caret"), editor.textCursor().position());
    state.insert(QStringLiteral("anchor"), editor.textCursor().anchor());
    std::puts(QJsonDocument(state).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
  });
  return QApplication::exec();
}
