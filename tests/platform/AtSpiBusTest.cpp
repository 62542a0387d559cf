// The desktop's accessibility bus client against a bus of the test's own, where a stand-in for
// the session's launcher tells the accessibility bus's address (here the same bus, on which no
// application is registered).
#include <gtest/gtest.h>

#include <QDBusConnection>

#include "PrivateBus.h"
#include "TestSupport.h"
#include "platform/x11/AtSpiBus.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;

class FakeBusLauncher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.a11y.Bus")

 public:
  explicit FakeBusLauncher(QString address) : address_(std::move(address)) {}
  int asked = 0;

 public slots:
  QString GetAddress() {
    ++asked;
    return address_;
  }

 private:
  QString address_;
};

// The accessibility bus is connected to once and kept: every question after the first goes
// straight to it (and the fields found for a process stay remembered).
TEST(AtSpiBusTest, ConnectsToTheAccessibilityBusOnce) {
  test::PrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty());
  const QString address = QString::fromUtf8(bus.address());
  QDBusConnection launcherSide = QDBusConnection::connectToBus(address, u"launcher"_s);
  FakeBusLauncher launcher(address);
  ASSERT_TRUE(launcherSide.registerService(u"org.a11y.Bus"_s));
  ASSERT_TRUE(
      launcherSide.registerObject(u"/org/a11y/bus"_s, &launcher, QDBusConnection::ExportAllSlots));
  {
    AtSpiBus accessibility(QDBusConnection::connectToBus(address, u"session"_s));
    for (int question = 0; question < 3; ++question) {
      EXPECT_EQ(test::await(accessibility.focusedField(4242)), std::nullopt);
    }
    EXPECT_EQ(test::await(accessibility.read(AccessibleField{u":1.99"_s, u"/field"_s})),
              std::nullopt);
  }
  EXPECT_EQ(launcher.asked, 1);
  QDBusConnection::disconnectFromBus(u"session"_s);
  QDBusConnection::disconnectFromBus(u"launcher"_s);
}

}  // namespace
}  // namespace velto

#include "AtSpiBusTest.moc"
