#include <gtest/gtest.h>

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include "TestSupport.h"
#include "platform/sim/SimAppearanceMonitor.h"
#include "platform/x11/PortalAppearanceMonitor.h"

namespace velto {
namespace {

const char* const kGroup = "org.freedesktop.appearance";
const char* const kKey = "color-scheme";

// The settings of a desktop portal: the colour scheme, ReadOne (version 2) or only the older
// Read, which wraps the value in one more variant.
class FakePortalSettings : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  uint scheme = 0;
  bool hasReadOne = true;

  void change(const QString& group, uint value) {
    emit SettingChanged(group, QString::fromLatin1(kKey), QDBusVariant(value));
  }

 public slots:
  QDBusVariant ReadOne(const QString& group, const QString& key) {
    if (!hasReadOne) {
      sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
      return {};
    }
    return value(group, key);
  }
  QDBusVariant Read(const QString& group, const QString& key) {
    return QDBusVariant(QVariant::fromValue(value(group, key)));
  }

 signals:
  void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  QDBusVariant value(const QString& group, const QString& key) {
    if (group != QLatin1String(kGroup) || key != QLatin1String(kKey)) {
      sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), key);
      return {};
    }
    return QDBusVariant(scheme);
  }
};

// The portal on its own connection to the session bus, so calls go through the bus.
class PortalAppearanceMonitorTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    if (!portalBus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
      GTEST_SKIP() << "a desktop portal already runs on this bus";
    }
    ASSERT_TRUE(portalBus_.registerObject(
        QStringLiteral("/org/freedesktop/portal/desktop"), &portal_,
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
  }
  void TearDown() override {
    portalBus_.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    portalBus_.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
  }

  static void settle(PortalAppearanceMonitor& monitor) {
    if (monitor.settled()) return;
    QSignalSpy settled(&monitor, &PortalAppearanceMonitor::settledChanged);
    ASSERT_TRUE(settled.wait(10000));
  }

  QDBusConnection portalBus_ =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
  FakePortalSettings portal_;
};

TEST_F(PortalAppearanceMonitorTest, ReadsTheSchemeAndFollowsItsChanges) {
  for (const bool hasReadOne : {true, false}) {
    SCOPED_TRACE(hasReadOne ? "ReadOne" : "Read");
    portal_.hasReadOne = hasReadOne;
    portal_.scheme = 1;
    PortalAppearanceMonitor monitor;
    settle(monitor);
    EXPECT_EQ(monitor.appearance(), Appearance::dark);

    QList<Appearance> heard;
    monitor.onChange([&heard](Appearance appearance) { heard.append(appearance); });
    portal_.change(QStringLiteral("org.freedesktop.other"), 2);  // not ours: ignored
    portal_.change(QString::fromLatin1(kGroup), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.isEmpty(); }, 10000));
    EXPECT_EQ(heard, QList<Appearance>{Appearance::light});
    EXPECT_EQ(monitor.appearance(), Appearance::light);

    // No preference: the application palette decides (light without a GUI application).
    portal_.change(QString::fromLatin1(kGroup), 1);
    portal_.change(QString::fromLatin1(kGroup), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 3; }, 10000));
    EXPECT_EQ(heard, (QList<Appearance>{Appearance::light, Appearance::dark, Appearance::light}));
  }
}

TEST(PortalAppearanceMonitor, WithoutABusFallsBackToThePalette) {
  PortalAppearanceMonitor monitor(QDBusConnection(QStringLiteral("not connected")));
  EXPECT_TRUE(monitor.settled());
  EXPECT_EQ(monitor.appearance(), PortalAppearanceMonitor::fromApplicationPalette());
}

TEST(PortalAppearanceMonitor, ReadsTheSchemeValue) {
  const QVariant nested = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1u))));
  struct Case {
    QVariant value;
    std::optional<Appearance> appearance;
  };
  const Case cases[] = {
      {1u, Appearance::dark}, {2u, Appearance::light},    {0u, std::nullopt},
      {7u, std::nullopt},     {nested, Appearance::dark}, {QStringLiteral("dark"), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PortalAppearanceMonitor::fromScheme(c.value), c.appearance) << c.value.typeName();
  }
}

// The simulated monitor reports only real changes, and a listener bound to an object stops
// hearing when the object goes.
TEST(SimAppearanceMonitor, ReportsChangesToLiveListeners) {
  SimAppearanceMonitor monitor;
  QList<Appearance> always;
  QList<Appearance> bound;
  monitor.onChange([&always](Appearance appearance) { always.append(appearance); });
  auto context = std::make_unique<QObject>();
  monitor.onChange([&bound](Appearance appearance) { bound.append(appearance); }, context.get());

  monitor.setAppearance(Appearance::light);  // no change
  monitor.setAppearance(Appearance::dark);
  context.reset();
  monitor.setAppearance(Appearance::light);

  EXPECT_EQ(monitor.appearance(), Appearance::light);
  EXPECT_EQ(always, (QList<Appearance>{Appearance::dark, Appearance::light}));
  EXPECT_EQ(bound, QList<Appearance>{Appearance::dark});
}

}  // namespace
}  // namespace velto

#include "AppearanceMonitorTest.moc"
