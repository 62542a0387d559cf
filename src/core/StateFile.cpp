#include "core/StateFile.h"

#include <QDir>
#include <QSettings>

#include "core/Instance.h"
#include "core/Settings.h"

namespace velto {

QString StateFile::defaultFilePath() {
  // Read by hand: Qt 6.4's QStandardPaths has no state location. A relative path is ignored,
  // as the base directory rules say.
  const QString configured = qEnvironmentVariable("XDG_STATE_HOME");
  const QString folder = QDir::isAbsolutePath(configured)
                             ? configured
                             : QDir::homePath() + QStringLiteral("/.local/state");
  return QDir::cleanPath(folder + u'/' + Instance::name() + QStringLiteral("/state.conf"));
}

StateFile::StateFile(const QString& filePath, const Settings& settings)
    : store_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)), settings_(settings) {}

StateFile::~StateFile() = default;

QString StateFile::filePath() const {
  return store_->fileName();
}

QString StateFile::value(const char* key) const {
  const QString name = QString::fromLatin1(key);
  if (store_->contains(name)) return store_->value(name).toString();
  return settings_.value(key);
}

void StateFile::setValue(const char* key, const QString& value) {
  store_->setValue(QString::fromLatin1(key), value);
  store_->sync();
}

}  // namespace velto
