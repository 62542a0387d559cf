#include <QSignalSpy>

#include "AccountFixture.h"
#include "FakeScheduler.h"
#include "ServiceGate.h"
#include "TestSupport.h"
#include "core/Json.h"
#include "service/BackendAPIError.h"
#include "service/LogLines.h"
#include "service/OnboardingManager.h"
#include "service/TransportError.h"

namespace velto {
namespace {

using standin::StandIn;

const std::string kPath = "/api/v1/onboarding-status";

class OnboardingManagerTest : public test::AccountFixture {
 protected:
  // Launches the account with the manager, which loads on creation, and waits until both settle.
  void launch() {
    launchAccount();
    onboarding = std::make_unique<OnboardingManager>(*backend, *account, scheduler);
    loading = std::make_unique<QSignalSpy>(onboarding.get(), &OnboardingManager::isLoadingChanged);
    waitUntilRestored();
    waitUntilLoaded(*onboarding);
  }

  static void waitUntilLoaded(const OnboardingManager& manager) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.isLoading(); }, 10000))
        << "the onboarding state did not load";
  }

  test::FakeScheduler scheduler;
  std::unique_ptr<OnboardingManager> onboarding;
  std::unique_ptr<QSignalSpy> loading;
};

TEST_F(OnboardingManagerTest, SignedOutAtLaunchSendsNothingAndSignInLoadsTheStatus) {
  standIn.setOnboardingCompleted(StandIn::kTestUserId, true);
  launch();
  EXPECT_EQ(requestsTo("GET", kPath), 0u);
  // Signed out there was nothing to load: no error, no red line.
  EXPECT_EQ(onboarding->error(), std::nullopt);
  for (const QString& line : log.lines()) {
    EXPECT_FALSE(line.startsWith(service_log::onboardingNotLoaded({}).text)) << line.toStdString();
  }
  EXPECT_FALSE(onboarding->hasCompletedOnboarding());
  EXPECT_FALSE(onboarding->isLoading());
  EXPECT_EQ(loading->count(), 1);  // no load started: only false

  signIn(StandIn::kTestUserId);
  waitUntilLoaded(*onboarding);
  EXPECT_EQ(requestsTo("GET", kPath), 1u);
  EXPECT_TRUE(onboarding->hasCompletedOnboarding());
  EXPECT_EQ(onboarding->error(), std::nullopt);

  signOut();
  EXPECT_FALSE(onboarding->hasCompletedOnboarding()) << "the flag belongs to the user who left";
}

TEST_F(OnboardingManagerTest, AStoredSessionLoadsOnce) {
  standIn.setOnboardingCompleted(StandIn::kTestUserId, true);
  storeSession(StandIn::kTestUserId);
  launch();
  EXPECT_TRUE(account->isAuthenticated());
  EXPECT_TRUE(onboarding->hasCompletedOnboarding());
  EXPECT_EQ(requestsTo("GET", kPath), 1u);
}

TEST_F(OnboardingManagerTest, AFailedLoadClearsTheFlagAndPublishesTheError) {
  standIn.setOnboardingCompleted(StandIn::kTestUserId, true);
  storeSession(StandIn::kTestUserId);
  launch();
  const std::pair<standin::ScriptedResponse, const char*> cases[] = {
      {{.body = R"({"data":{}})"},
       "The data couldn't be read because \"data.has_completed_onboarding\" is missing."},
      {{.status = 404}, "Unexpected server response (status code: 404)"},
      {{.status = 400, .body = R"({"error":{"code":"E","message":"Bad","timestamp":1}})"},
       "Unexpected server response (status code: 400)"},
      {{.status = 401}, "Missing or invalid authorization"},
      {{.status = 500, .body = "oops", .contentType = "text/plain"},
       "Failed to retrieve onboarding status"},
      {{.status = 500, .body = R"({"error":{"code":"E","message":"Database down","timestamp":1}})"},
       "Database down"},
  };
  for (const auto& [response, expected] : cases) {
    ASSERT_TRUE(test::await(onboarding->updateOnboardingStatus(true)));
    // The backend's answer after the last case's failure loads the status again at once.
    waitUntilLoaded(*onboarding);
    standIn.scriptNext("GET", kPath, response);
    // A 401 goes out once more with the renewed session; refused again, it stands.
    if (response.status == 401) standIn.scriptNext("GET", kPath, response);
    test::await(onboarding->loadOnboardingState());
    EXPECT_EQ(onboarding->error(), QString::fromUtf8(expected)) << response.status;
    EXPECT_FALSE(onboarding->hasCompletedOnboarding()) << expected;
    EXPECT_FALSE(onboarding->isLoading());
  }
}

// A backend out of reach leaves the status unknown, not "not onboarded", and it is loaded again
// after pauses that double up to a minute, at once when another request reaches the backend, and
// no more once the user has left.
TEST_F(OnboardingManagerTest, AStatusThatCouldNotBeLoadedIsLoadedAgainUntilItComes) {
  using std::chrono::milliseconds, std::chrono::seconds;
  standIn.setOnboardingCompleted(StandIn::kTestUserId, true);
  storeSession(StandIn::kTestUserId);
  test::ServiceGate gate(quint16(standIn.port()));
  gate.shut();
  backendBaseUrl = gate.baseUrl() + QStringLiteral("/api/v1");
  launch();
  EXPECT_TRUE(onboarding->loadFailed());
  EXPECT_EQ(onboarding->error(), QStringLiteral("Connection refused"));
  for (const int pause : {1, 2, 4, 8, 16, 32, 60, 60}) {
    scheduler.advance(seconds(pause) - milliseconds(1));
    EXPECT_FALSE(onboarding->isLoading()) << "before " << pause << " s";
    scheduler.advance(milliseconds(1));
    EXPECT_TRUE(onboarding->isLoading()) << "after " << pause << " s";
    waitUntilLoaded(*onboarding);
    EXPECT_TRUE(onboarding->loadFailed());
  }

  ASSERT_TRUE(gate.open());
  const auto usage = test::await(backend->fetchUsageLimits());
  ASSERT_TRUE(usage);
  EXPECT_TRUE(onboarding->isLoading()) << "the backend's answer starts a load at once";
  waitUntilLoaded(*onboarding);
  EXPECT_FALSE(onboarding->loadFailed());
  EXPECT_TRUE(onboarding->hasCompletedOnboarding());
  EXPECT_EQ(onboarding->error(), std::nullopt);
  scheduler.advance(seconds(120));
  EXPECT_FALSE(onboarding->isLoading()) << "nothing is left to retry";
  EXPECT_EQ(requestsTo("GET", kPath), 1u);

  // A user who leaves takes the retries along.
  gate.shut();
  signOut();
  signIn(StandIn::kTestUserId);
  waitUntilLoaded(*onboarding);
  ASSERT_TRUE(onboarding->loadFailed());
  signOut();
  EXPECT_FALSE(onboarding->loadFailed());
  scheduler.advance(seconds(120));
  EXPECT_FALSE(onboarding->isLoading());
}

TEST_F(OnboardingManagerTest, StoresTheFlagAndMapsItsFailures) {
  storeSession(StandIn::kTestUserId);
  launch();
  ASSERT_TRUE(test::await(onboarding->updateOnboardingStatus(true)));
  EXPECT_TRUE(onboarding->hasCompletedOnboarding());
  EXPECT_TRUE(standIn.onboardingCompleted(StandIn::kTestUserId));
  EXPECT_EQ(standIn.requests().back().body, R"({"has_completed_onboarding":true})");
  EXPECT_EQ(standIn.requests().back().header("Content-Type"), "application/json");

  standIn.scriptNext(
      "POST", kPath,
      {.status = 400,
       .body = R"({"error":{"code":"E","message":"Bad flag","details":["a","b"],"timestamp":1}})"});
  auto invalid = test::await(onboarding->updateOnboardingStatus(false));
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error(),
            Error(BackendAPIError::invalidRequest("Bad flag", QStringList{"a", "b"})));

  standIn.scriptNext("POST", kPath, {.status = 400, .body = "nope", .contentType = "text/plain"});
  auto undecodable = test::await(onboarding->updateOnboardingStatus(false));
  ASSERT_FALSE(undecodable);
  EXPECT_TRUE(undecodable.error().is<json::DecodingError>());

  standIn.scriptNext("POST", kPath, {.status = 500, .body = "oops", .contentType = "text/plain"});
  auto server = test::await(onboarding->updateOnboardingStatus(false));
  ASSERT_FALSE(server);
  EXPECT_EQ(server.error().description(), QStringLiteral("Failed to update onboarding status"));
  EXPECT_TRUE(onboarding->hasCompletedOnboarding()) << "failed stores change nothing";
}

TEST_F(OnboardingManagerTest, CompletingWithTheBackendDownKeepsTheFlagAndShowsTheError) {
  storeSession(StandIn::kTestUserId);
  launch();
  BackendAPIClient unreachable(QUrl(QStringLiteral("http://127.0.0.1:9/api/v1")), *account);
  OnboardingManager offline(unreachable, *account);
  waitUntilLoaded(offline);
  test::await(offline.completeOnboarding());
  EXPECT_FALSE(offline.hasCompletedOnboarding());
  ASSERT_TRUE(offline.error());
  EXPECT_EQ(offline.error(), QStringLiteral("Connection refused"));
}

}  // namespace
}  // namespace velto
