#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace velto::test {

// A real copy's form, as its application put it on the clipboard (tests/fixtures/copies).
inline QByteArray copyFixture(const QString& name) {
  QFile file(QStringLiteral(VELTO_FIXTURES "/copies/") + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return file.readAll();
}

}  // namespace velto::test
