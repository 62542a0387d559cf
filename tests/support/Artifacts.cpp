/*
 * Writes a test's image as PNG under artifactPath, returning whether saving succeeded.
 */
#include "Artifacts.h"

#include "TestSupport.h"

namespace velto::test {

bool saveArtifact(const QImage& image, const QString& name) {
  return image.save(artifactPath(name + QStringLiteral(".png")), "PNG");
}

}  // namespace velto::test
