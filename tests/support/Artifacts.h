#pragma once

#include <QImage>
#include <QString>

namespace velto::test {

// Saves a picture a test drew, for a person to look at, as <name>.png in $VELTO_TEST_ARTIFACTS
// (the build's test-artifacts/ folder when unset); false when it could not be written.
bool saveArtifact(const QImage& image, const QString& name);

}  // namespace velto::test
