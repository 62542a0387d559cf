#include "AccountFixture.h"
#include "TestSupport.h"
#include "service/UsageManager.h"

namespace velto {
namespace {

using standin::StandIn;

class UsageManagerTest : public test::AccountFixture {
 protected:
  void SetUp() override {
    storeSession(StandIn::kTestUserId);
    launchAccount();
    usage = std::make_unique<UsageManager>(*backend, *account);
    waitUntilRestored();
  }
  std::unique_ptr<UsageManager> usage;
};

TEST_F(UsageManagerTest, SummarisesTheUsage) {
  struct Case {
    std::optional<UsageLimitData> data;
    double percentage;
    const char* plan;
    const char* text;
  };
  // The percentage is currentUsage over quota and is not capped: 125/500 gives 0.25, and 600/500
  // gives 1.2. A zero quota yields 0, and an unlimited quota shows "Pro" with no denominator.
  const Case cases[] = {
      {UsageLimitData{375, 500, 125}, 0.25, "Free plan", "125/500 veltos used"},
      {UsageLimitData{0, UsageManager::kUnlimitedQuota, 42}, 42.0 / 9007199254740991.0, "Pro",
       "42 veltos used"},
      {UsageLimitData{0, 0, 3}, 0, "Free plan", "3/0 veltos used"},
      {UsageLimitData{0, 500, 600}, 1.2, "Free plan", "600/500 veltos used"},
      {std::nullopt, 0, "Free plan", "0/0 veltos used"},
  };
  // All cases share one manager, so the sign-out case must stay last.
  for (const Case& c : cases) {
    if (c.data) {
      standIn.setUsage(StandIn::kTestUserId, {.remaining = c.data->remaining,
                                              .quota = c.data->quota,
                                              .currentUsage = c.data->currentUsage});
      test::await(usage->fetchUsage());
    } else {
      signOut();
    }
    EXPECT_EQ(usage->usageData(), c.data) << c.text;
    EXPECT_DOUBLE_EQ(usage->usagePercentage(), c.percentage) << c.text;
    EXPECT_EQ(usage->planName(), QString::fromUtf8(c.plan)) << c.text;
    EXPECT_EQ(usage->usageText(), QString::fromUtf8(c.text));
  }
}

TEST_F(UsageManagerTest, AFailureAfterASuccessKeepsTheData) {
  test::await(usage->fetchUsage());
  const auto before = usage->usageData();
  ASSERT_TRUE(before);
  standIn.scriptNext("GET", "/api/v1/usage/limit", {.status = 403});
  test::await(usage->fetchUsage());
  EXPECT_EQ(usage->usageData(), before);
  EXPECT_EQ(usage->error(), QStringLiteral("Invalid authentication token"));
  EXPECT_FALSE(usage->isLoading());

  test::await(usage->fetchUsage());
  EXPECT_EQ(usage->error(), std::nullopt) << "each fetch starts without an error";
}

}  // namespace
}  // namespace velto
