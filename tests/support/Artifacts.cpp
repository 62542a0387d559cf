#include "Artifacts.h"

#include <QDir>

namespace velto::test {

bool saveArtifact(const QImage& image, const QString& name) {
  const QString folder = qEnvironmentVariableIsEmpty("VELTO_TEST_ARTIFACTS")
                             ? QStringLiteral(VELTO_DEFAULT_TEST_ARTIFACTS)
                             : qEnvironmentVariable("VELTO_TEST_ARTIFACTS");
  return QDir().mkpath(folder) && image.save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG");
}

}  // namespace velto::test
