#include "platform/x11/XdgLoginItemService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace velto {

XdgLoginItemService::XdgLoginItemService(QString autostartFolder, QString executable)
    : folder_(std::move(autostartFolder)), executable_(std::move(executable)) {}

QString XdgLoginItemService::userAutostartFolder() {
  // A run that must not touch the session's own (the demo) names another folder here, so the
  // programs Velto starts keep the user's XDG folders.
  if (const QString folder = qEnvironmentVariable("VELTO_AUTOSTART_DIR"); !folder.isEmpty())
    return folder;
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/autostart");
}

QString XdgLoginItemService::entryPath() const {
  return folder_ + QStringLiteral("/velto.desktop");
}

QString XdgLoginItemService::execValue(const QString& executable) {
  // Inside the quotes ", `, $ and \ take a backslash; then the value, a string, doubles every
  // backslash, and % is written %% (a field code otherwise).
  QString quoted;
  for (const QChar c : executable) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
    quoted += c;
  }
  quoted.replace(u'\\', QStringLiteral("\\\\"));
  quoted.replace(u'%', QStringLiteral("%%"));
  return u'"' + quoted + QStringLiteral("\" --background");
}

QString XdgLoginItemService::execProgram(const QString& value) {
  // The value is a string first: \s, \n, \t, \r and \\ stand for their characters.
  QString unescaped;
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (value[i] != u'\\' || i + 1 == value.size()) {
      unescaped += value[i];
      continue;
    }
    const QChar next = value[++i];
    unescaped += next == u's'   ? QChar(u' ')
                 : next == u'n' ? QChar(u'\n')
                 : next == u't' ? QChar(u'\t')
                 : next == u'r' ? QChar(u'\r')
                                : next;
  }
  const QString line = unescaped.trimmed();
  if (!line.startsWith(u'"')) return line.section(u' ', 0, 0);
  // Inside the quotes a backslash takes the next character as it is.
  QString program;
  for (qsizetype i = 1; i < line.size(); ++i) {
    if (line[i] == u'"') return program;
    if (line[i] == u'\\' && i + 1 < line.size()) ++i;
    program += line[i];
  }
  return {};  // no closing quote: no program
}

LoginItemStatus XdgLoginItemService::status() const {
  QFile entry(entryPath());
  if (!entry.open(QIODevice::ReadOnly | QIODevice::Text)) return LoginItemStatus::notRegistered;
  bool inMainGroup = false;
  QString exec;
  while (!entry.atEnd()) {
    const QString line = QString::fromUtf8(entry.readLine()).trimmed();
    if (line.startsWith(u'[')) {
      inMainGroup = line == QStringLiteral("[Desktop Entry]");
      continue;
    }
    if (!inMainGroup) continue;
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0) continue;
    const QString key = line.first(equals).trimmed();
    const QString value = line.sliced(equals + 1).trimmed();
    if ((key == QStringLiteral("Hidden") && value == QStringLiteral("true")) ||
        (key == QStringLiteral("X-GNOME-Autostart-enabled") && value == QStringLiteral("false"))) {
      return LoginItemStatus::disabledByUser;
    }
    if (key == QStringLiteral("Exec")) exec = value;
  }
  // A program named without a folder is looked up as the session would.
  QString program = execProgram(exec);
  if (!program.isEmpty() && !program.contains(u'/')) {
    program = QStandardPaths::findExecutable(program);
  }
  const QFileInfo named(program);
  const QFileInfo self(executable_);
  const bool same = !program.isEmpty() &&
                    (program == executable_ ||
                     (named.exists() && named.canonicalFilePath() == self.canonicalFilePath()));
  return same ? LoginItemStatus::enabled : LoginItemStatus::stale;
}

Result<> XdgLoginItemService::enable() {
  if (!QDir().mkpath(folder_)) {
    return fail(LoginItemError{QStringLiteral("Could not create the folder %1").arg(folder_)});
  }
  QSaveFile entry(entryPath());
  if (!entry.open(QIODevice::WriteOnly | QIODevice::Text)) {
    return fail(LoginItemError{entry.errorString()});
  }
  const QString text = QStringLiteral(
                           "[Desktop Entry]\n"
                           "Type=Application\n"
                           "Name=Velto\n"
                           "Comment=Writing assistant\n"
                           "Exec=%1\n"
                           "Terminal=false\n"
                           "X-GNOME-Autostart-enabled=true\n")
                           .arg(execValue(executable_));
  entry.write(text.toUtf8());
  if (!entry.commit()) return fail(LoginItemError{entry.errorString()});
  return {};
}

}  // namespace velto
