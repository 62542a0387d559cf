#include "platform/x11/XdgLoginItemService.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace velto {

XdgLoginItemService::XdgLoginItemService(QString autostartFolder, QString executable)
    : folder_(std::move(autostartFolder)), executable_(std::move(executable)) {}

QString XdgLoginItemService::userAutostartFolder() {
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

LoginItemStatus XdgLoginItemService::status() const {
  QFile entry(entryPath());
  if (!entry.open(QIODevice::ReadOnly | QIODevice::Text)) return LoginItemStatus::notRegistered;
  bool inMainGroup = false;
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
  }
  return LoginItemStatus::enabled;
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
