// The program as `main` builds it (over a simulated desktop), signed in and onboarded, started
// while the backend and the auth service cannot be reached (nothing listens at their address):
// the main window says the server cannot be reached instead of sending the user to onboarding
// (or, when the stored access token has expired meanwhile, to the sign-in), and goes on to the
// workspace by itself once they answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>

#include "Artifacts.h"
#include "ServiceGate.h"
#include "SimulatedProgram.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "app/MainWindow.h"
#include "core/Json.h"
#include "core/Log.h"
#include "service/OnboardingManager.h"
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
    sim.useServices(gate.baseUrl(), toQ(standIn.anonKey()), gate.baseUrl() + u"/api/v1"_s);
    standIn.setOnboardingCompleted(StandIn::kTestUserId, true);
    storeSession(std::chrono::hours(1));
  }

  // The session an earlier run left in the keyring, its access token valid for `lifetime` (in
  // the past when negative).
  void storeSession(std::chrono::seconds lifetime) {
    storedRefreshToken =
        sim.storeSession(standIn, StandIn::kTestUserId, u"test@velto.invalid"_s, lifetime)
            .refreshToken;
  }

  std::optional<AuthSession> storedSession() {
    const QString text = sim.secrets.contents().value(u"session"_s);
    if (text.isEmpty()) return std::nullopt;
    auto session = json::decodeBytes<AuthSession>(text.toUtf8());
    return session ? std::optional<AuthSession>(*session) : std::nullopt;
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

  QString storedRefreshToken;
  StandIn standIn;
  test::ServiceGate gate{quint16(standIn.port())};
  test::SimulatedProgram sim;
  Log::Capture log;

  // Waits for one more load of the onboarding state to fail for want of the service.
  bool waitForAnotherRefusal() {
    int refusals = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&sim.services().onboarding(), &OnboardingManager::errorChanged,
                         mainWindow(), [&refusals](const std::optional<QString>& error) {
                           if (error == QStringLiteral("Connection refused")) ++refusals;
                         });
    const bool refused = QTest::qWaitFor([&] { return refusals > 0; }, 15000);
    QObject::disconnect(counting);
    return refused;
  }
};

TEST_F(ServicesDownTest, TheUserIsToldAndReachesTheWorkspaceOnceTheServiceAnswers) {
  sim.start();
  ASSERT_NE(mainWindow(), nullptr);
  QList<MainRoute> routes{mainWindow()->route()};
  QObject::connect(mainWindow(), &MainWindow::routeChanged, mainWindow(),
                   [&routes](MainRoute route) { routes.append(route); });

  ASSERT_TRUE(settlesOn(MainRoute::unreachable, 15000)) << log.lines().join(u'\n').toStdString();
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
  ASSERT_TRUE(waitForAnotherRefusal());
  EXPECT_EQ(mainWindow()->route(), MainRoute::unreachable);

  ASSERT_TRUE(gate.open());
  ASSERT_TRUE(settlesOn(MainRoute::workspace, 30000)) << log.lines().join(u'\n').toStdString();
  EXPECT_EQ(onboardingLoads(), 1u);
  EXPECT_FALSE(routes.contains(MainRoute::onboarding));
  EXPECT_FALSE(routes.contains(MainRoute::signIn));
  EXPECT_TRUE(sim.services().account().isAuthenticated());
}

TEST_F(ServicesDownTest, AnExpiredSessionThatCannotBeRenewedIsKeptUntilTheServiceAnswers) {
  storeSession(-std::chrono::hours(8));  // left overnight
  sim.start();
  ASSERT_NE(mainWindow(), nullptr);
  QList<MainRoute> routes{mainWindow()->route()};
  QObject::connect(mainWindow(), &MainWindow::routeChanged, mainWindow(),
                   [&routes](MainRoute route) { routes.append(route); });
  const auto& account = sim.services().account();

  ASSERT_TRUE(settlesOn(MainRoute::unreachable, 15000)) << log.lines().join(u'\n').toStdString();
  auto* reason = mainWindow()->findChild<ui::Label*>(u"unreachableReason"_s);
  ASSERT_NE(reason, nullptr);
  EXPECT_EQ(reason->text(), u"Connection refused"_s) << "not that nobody is signed in";
  EXPECT_TRUE(account.isAuthenticated());
  EXPECT_FALSE(account.hasSessionEnded());
  // Tried again meanwhile, the session still kept.
  ASSERT_TRUE(waitForAnotherRefusal());
  EXPECT_EQ(mainWindow()->route(), MainRoute::unreachable);
  ASSERT_TRUE(storedSession());
  EXPECT_EQ(storedSession()->refreshToken, storedRefreshToken);

  ASSERT_TRUE(gate.open());
  ASSERT_TRUE(settlesOn(MainRoute::workspace, 30000)) << log.lines().join(u'\n').toStdString();
  EXPECT_FALSE(routes.contains(MainRoute::signIn));
  EXPECT_FALSE(routes.contains(MainRoute::onboarding));
  EXPECT_TRUE(account.isAuthenticated());
  ASSERT_TRUE(storedSession());
  EXPECT_NE(storedSession()->refreshToken, storedRefreshToken) << "renewed";
  EXPECT_GT(storedSession()->expiresAt, QDateTime::currentSecsSinceEpoch());
}

// The same session when the service answers and refuses to renew it: it ends as before.
TEST_F(ServicesDownTest, AnExpiredSessionWhoseRenewalIsRefusedEnds) {
  storeSession(-std::chrono::hours(8));
  standIn.scriptNext("POST", "/auth/v1/token",
                     {.status = 400, .body = R"({"error":"invalid_grant"})"});
  ASSERT_TRUE(gate.open());
  sim.start();
  ASSERT_NE(mainWindow(), nullptr);
  QList<MainRoute> routes{mainWindow()->route()};
  QObject::connect(mainWindow(), &MainWindow::routeChanged, mainWindow(),
                   [&routes](MainRoute route) { routes.append(route); });

  ASSERT_TRUE(QTest::qWaitFor([&] { return sim.services().account().hasSessionEnded(); }, 15000))
      << log.lines().join(u'\n').toStdString();
  ASSERT_TRUE(settlesOn(MainRoute::signIn, 15000));
  EXPECT_FALSE(sim.services().account().isAuthenticated());
  EXPECT_FALSE(storedSession()) << "the stored session is removed";
  EXPECT_FALSE(routes.contains(MainRoute::unreachable));
  auto* note = mainWindow()->findChild<QLabel*>(u"sessionEndedText"_s);
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->text(), u"Your session has ended. Please sign in again."_s);
}

}  // namespace
}  // namespace velto
