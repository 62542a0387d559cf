// The program as `main` builds it (over a simulated desktop), signed in and onboarded, started
// while the backend and the auth service cannot be reached (nothing listens at their address):
// the main window says the server cannot be reached instead of sending the user to onboarding,
// and goes on to the workspace by itself once they answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonDocument>
#include <QTest>

#include "Artifacts.h"
#include "ServiceGate.h"
#include "SimulatedProgram.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "app/MainWindow.h"
#include "core/Log.h"
#include "ui/Label.h"
#include "ui/Palette.h"

namespace velto {
namespace {

using standin::StandIn;
using namespace Qt::StringLiterals;

QString toQ(const std::string& text) {
  return QString::fromStdString(text);
}

class ServicesDownTest : public testing::Test {
 protected:
  void SetUp() override {
    gate.shut();
    Settings settings(sim.settingsFile());
    settings.setValue(Settings::kAuthProjectUrl, gate.baseUrl());
    settings.setValue(Settings::kAuthAnonKey, toQ(standIn.anonKey()));
    settings.setValue(Settings::kAuthSignInSite, gate.baseUrl());
    settings.setValue(Settings::kBackendBaseUrl, gate.baseUrl() + u"/api/v1"_s);
    standIn.setOnboardingCompleted(StandIn::kTestUserId, true);
    // The session an earlier run left in the keyring.
    const auto minted = standIn.mintSession(StandIn::kTestUserId);
    const AuthSession session{
        toQ(minted.accessToken), toQ(minted.refreshToken), minted.expiresAt,
        AuthUser{QString::fromLatin1(StandIn::kTestUserId), u"test@velto.invalid"_s}};
    sim.secrets.insert(u"session"_s, QString::fromUtf8(QJsonDocument(session.toJson()).toJson()));
  }

  void TearDown() override {
    sim.program.reset();
    test::runQueued();
  }

  MainWindow* mainWindow() const {
    return qobject_cast<MainWindow*>(sim.program->app().window(u"main-window"_s));
  }

  bool settlesOn(MainRoute route, int timeoutMs) {
    return QTest::qWaitFor([&] { return mainWindow() && mainWindow()->route() == route; },
                           timeoutMs);
  }

  size_t onboardingLoads() const {
    size_t count = 0;
    for (const auto& request : standIn.requests())
      count += request.method == "GET" && request.path == "/api/v1/onboarding-status" ? 1 : 0;
    return count;
  }

  StandIn standIn;
  test::ServiceGate gate{quint16(standIn.port())};
  test::SimulatedProgram sim;
  Log::Capture log;
};

TEST_F(ServicesDownTest, TheUserIsToldAndReachesTheWorkspaceOnceTheServiceAnswers) {
  sim.start();
  ASSERT_NE(mainWindow(), nullptr);
  QList<MainRoute> routes{mainWindow()->route()};
  QObject::connect(mainWindow(), &MainWindow::routeChanged, mainWindow(),
                   [&routes](MainRoute route) { routes.append(route); });

  ASSERT_TRUE(settlesOn(MainRoute::unreachable, 15000)) << log.lines().join(u'\n').toStdString();
  EXPECT_TRUE(log.contains(u"❌ Error loading onboarding state: Connection refused"_s))
      << log.lines().join(u'\n').toStdString();
  EXPECT_TRUE(sim.services().account().isAuthenticated()) << "the user stays signed in";
  auto* reason = mainWindow()->findChild<ui::Label*>(u"unreachableReason"_s);
  ASSERT_NE(reason, nullptr);
  EXPECT_EQ(reason->text(), u"Connection refused"_s);
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    ui::Palette::setCurrent(appearance);
    QApplication::processEvents();
    EXPECT_TRUE(test::saveArtifact(mainWindow()->grab().toImage(),
                                   u"main-window-unreachable-%1"_s.arg(
                                       appearance == Appearance::light ? u"light"_s : u"dark"_s)));
  }
  ui::Palette::setCurrent(Appearance::light);
  // It keeps trying meanwhile, and keeps the user where they are.
  const qsizetype tries =
      log.lines().count(u"❌ Error loading onboarding state: Connection refused"_s);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return log.lines().count(u"❌ Error loading onboarding state: Connection refused"_s) > tries;
      },
      15000));
  EXPECT_EQ(mainWindow()->route(), MainRoute::unreachable);

  ASSERT_TRUE(gate.open());
  ASSERT_TRUE(settlesOn(MainRoute::workspace, 30000)) << log.lines().join(u'\n').toStdString();
  EXPECT_EQ(onboardingLoads(), 1u);
  EXPECT_FALSE(routes.contains(MainRoute::onboarding));
  EXPECT_FALSE(routes.contains(MainRoute::signIn));
  EXPECT_TRUE(sim.services().account().isAuthenticated());
}

}  // namespace
}  // namespace velto
