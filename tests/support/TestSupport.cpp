/*
 * Helpers the tests share: a path for a file kept for people to look at, a file's permission bits,
 * one setting written to an INI file, and HOME with the XDG folders pointed under one private
 * root.
 */
#include "TestSupport.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <utility>

namespace velto::test {

QString artifactPath(const QString& fileName) {
  // The environment variable wins; otherwise the folder given at build time by
  // VELTO_DEFAULT_TEST_ARTIFACTS is used.
  QString folder = qEnvironmentVariable("VELTO_TEST_ARTIFACTS");
  if (folder.isEmpty()) folder = QStringLiteral(VELTO_DEFAULT_TEST_ARTIFACTS);
  QDir().mkpath(folder);
  return QDir(folder).filePath(fileName);
}

unsigned modeOf(const QString& path) {
  struct stat status {};
  // A failed stat records a test failure but still returns, and the zeroed status then gives 0.
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
  return status.st_mode & 0777;
}

void writeSetting(const QString& file, const char* key, const QString& value) {
  QSettings settings(file, QSettings::IniFormat);
  settings.setValue(QString::fromLatin1(key), value);
  // sync() writes the file before the call returns, so code that reads it right after sees the
  // value.
  settings.sync();
}

bool usePrivateHome(const QString& root) {
  const QByteArray base = QFile::encodeName(root);
  const std::pair<const char*, const char*> folders[] = {
      {"HOME", ""},
      {"XDG_CONFIG_HOME", "/.config"},
      {"XDG_DATA_HOME", "/.local/share"},
      {"XDG_CACHE_HOME", "/.cache"},
      {"XDG_STATE_HOME", "/.local/state"},
      {"XDG_RUNTIME_DIR", "/runtime"},
  };
  for (const auto& [name, suffix] : folders) {
    const QByteArray path = base + suffix;
    // Stops at the first folder that cannot be made; the variables set before it stay set.
    if (!QDir().mkpath(QFile::decodeName(path))) return false;
    qputenv(name, path);
  }
  // The runtime folder is left to its owner alone (0700), as the XDG base directory rules require.
  return QFile::setPermissions(QFile::decodeName(base + "/runtime"), QFileDevice::ReadOwner |
                                                                         QFileDevice::WriteOwner |
                                                                         QFileDevice::ExeOwner);
}

}  // namespace velto::test
