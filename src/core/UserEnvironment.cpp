/*
 * Sets variables for Velto through one mutex and records their names in a process-wide list, then
 * builds the environment for started programs from the system's by removing a fixed set of Velto's
 * own variables and every recorded name.
 */
#include "core/UserEnvironment.h"

#include <QMutex>
#include <QStringList>

namespace velto {

using namespace Qt::StringLiterals;

namespace {

QMutex setMutex;

QStringList& setByVelto() {
  // A function-local static, so the list is built on first use and not during static
  // initialization.
  static QStringList names;
  return names;
}

}  // namespace

void UserEnvironment::setForVelto(const char* name, const QByteArray& value) {
  const QMutexLocker lock(&setMutex);
  qputenv(name, value);
  setByVelto().append(QString::fromLatin1(name));
}

QProcessEnvironment UserEnvironment::forPrograms() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const QString& name : {u"VELTO_CONFIG"_s, u"VELTO_AUTOSTART_DIR"_s, u"VELTO_INSTANCE"_s,
                              u"VELTO_HOTKEY_OPTION"_s, u"QTWEBENGINE_DISABLE_SANDBOX"_s}) {
    environment.remove(name);
  }
  const QMutexLocker lock(&setMutex);
  for (const QString& name : setByVelto())
    environment.remove(name);
  return environment;
}

}  // namespace velto
