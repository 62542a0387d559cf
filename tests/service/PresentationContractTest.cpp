#include "AccountFixture.h"
#include "PublishedProperties.h"
#include "TestSupport.h"
#include "service/OnboardingManager.h"
#include "service/UsageManager.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using standin::StandIn;

class PresentationContractTest : public test::AccountFixture {};

// A view binds to the managers' properties: each has a change signal, and in the signal's slot
// reading the property gives the new value.
TEST_F(PresentationContractTest, TheAccountAndItsManagersPublishEachValueOnceStored) {
  standIn.setOnboardingCompleted(StandIn::kTestUserId, true);
  standIn.setUsage(StandIn::kTestUserId,
                   {.remaining = 0, .quota = UsageManager::kUnlimitedQuota, .currentUsage = 42});
  storeSession(StandIn::kTestUserId, u"user@velto.invalid"_s);
  launchAccount();
  OnboardingManager onboarding(*backend, *account);
  UsageManager usage(*backend, *account);

  // Each manager with the properties the steps below change.
  const std::pair<QObject*, QStringList> managers[] = {
      {account.get(), {"isAuthenticated", "userEmail", "userDisplayName", "signedInUserId"}},
      {&onboarding, {"hasCompletedOnboarding", "isLoading", "error", "loadFailed"}},
      {&usage, {"usageData", "isLoading", "error", "usagePercentage", "planName", "usageText"}},
  };
  std::vector<std::unique_ptr<test::PublishedProperties>> watched;
  for (const auto& [manager, changed] : managers) {
    watched.push_back(std::make_unique<test::PublishedProperties>(*manager));
  }

  // The stored session comes back with the flag and the usage; then a failed load and a failed
  // fetch; the sign-out clears it all.
  waitUntilRestored();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !onboarding.isLoading(); }, 10000));
  ASSERT_TRUE(onboarding.hasCompletedOnboarding());
  test::await(usage.fetchUsage());
  standIn.scriptNext("GET", "/api/v1/onboarding-status", {.status = 500});
  test::await(onboarding.loadOnboardingState());
  standIn.scriptNext("GET", "/api/v1/usage/limit", {.status = 403});
  test::await(usage.fetchUsage());
  ASSERT_TRUE(onboarding.error() && usage.error());
  signOut();

  for (size_t i = 0; i < std::size(managers); ++i) {
    EXPECT_TRUE(watched[i]->allNotify());
    EXPECT_TRUE(watched[i]->readNewValuesOnNotify(managers[i].second));
  }
}

}  // namespace
}  // namespace velto
