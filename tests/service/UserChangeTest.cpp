#include <QSignalSpy>
#include <functional>

#include "AccountFixture.h"
#include "TestSupport.h"
#include "service/OnboardingManager.h"
#include "service/UsageManager.h"

namespace velto {
namespace {

using standin::ScriptedResponse;
using namespace Qt::StringLiterals;

// A manager's request for user A is held at the stand-in while A leaves, either to user B or
// to nobody; A's answer then arrives. It must never be shown: B's own state loads, and after a
// sign-out nothing is published.
class UserChangeTest : public test::AccountFixture,
                       public testing::WithParamInterface<std::tuple<int, bool>> {
 protected:
  // One manager under test: how it is made, how its request for A starts, what it shows and
  // how to wait until it shows the signed-in user's own state.
  struct Subject {
    const char* name;
    std::string path;
    std::string answerForA;  // A's answer, as the backend would give it
    QString shownForA;
    QString shownForB;
    std::function<void(UserChangeTest&)> make;
    std::function<void(UserChangeTest&)> startForA;  // after A has signed in
    std::function<QString(UserChangeTest&)> shown;
    std::function<void(UserChangeTest&)> loadForB;  // after B has signed in
  };

  void SetUp() override {
    userA = standIn.createUser({.email = "a@velto.invalid", .displayName = "Alice"});
    userB = standIn.createUser({.email = "b@velto.invalid", .displayName = "Bob"});
    standIn.setOnboardingCompleted(userA, true);
    standIn.setUsage(userA, {.remaining = 3, .quota = 10, .currentUsage = 7});
    standIn.setUsage(userB, {.remaining = 49, .quota = 50, .currentUsage = 1});
    launchAccount();
    waitUntilRestored();
  }

  // A user takes over without signing out first; their display name may still be on its way.
  void switchTo(const std::string& userId) {
    const auto minted = standIn.mintSession(userId);
    auto task = account->setSession(test::toQ(minted.accessToken), test::toQ(minted.refreshToken));
    ASSERT_TRUE(test::await(std::move(task)));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return account->signedInUserId() == test::toQ(userId); }, 10000));
  }

  static std::vector<Subject> subjects() {
    return {
        {.name = "onboarding",
         .path = "/api/v1/onboarding-status",
         .answerForA = R"({"data":{"has_completed_onboarding":true}})",
         .shownForA = QStringLiteral("true"),
         .shownForB = QStringLiteral("false"),
         .make =
             [](UserChangeTest& t) {
               t.onboarding = std::make_unique<OnboardingManager>(*t.backend, *t.account);
               QObject::connect(
                   t.onboarding.get(), &OnboardingManager::hasCompletedOnboardingChanged,
                   t.onboarding.get(), [&t](bool value) {
                     t.published << (value ? QStringLiteral("true") : QStringLiteral("false"));
                   });
               // The first load, with nobody signed in, fails at once.
               ASSERT_TRUE(QTest::qWaitFor([&] { return !t.onboarding->isLoading(); }, 10000));
             },
         .startForA = [](UserChangeTest&) {},  // the sign-in loads
         .shown =
             [](UserChangeTest& t) {
               return t.onboarding->hasCompletedOnboarding() ? QStringLiteral("true")
                                                             : QStringLiteral("false");
             },
         .loadForB =
             [](UserChangeTest& t) {
               ASSERT_TRUE(QTest::qWaitFor(
                   [&] { return t.requestsTo("GET", "/api/v1/onboarding-status") == 2; }, 10000));
               ASSERT_TRUE(QTest::qWaitFor([&] { return !t.onboarding->isLoading(); }, 10000));
             }},
        {.name = "usage",
         .path = "/api/v1/usage/limit",
         .answerForA = R"({"data":{"remaining":3,"quota":10,"currentUsage":7}})",
         .shownForA = QStringLiteral("7/10 veltos used"),
         .shownForB = QStringLiteral("1/50 veltos used"),
         .make =
             [](UserChangeTest& t) {
               t.usage = std::make_unique<UsageManager>(*t.backend, *t.account);
               QObject::connect(t.usage.get(), &UsageManager::usageDataChanged, t.usage.get(),
                                [&t] { t.published << t.usage->usageText(); });
               QObject::connect(t.usage.get(), &UsageManager::errorChanged, t.usage.get(),
                                [&t](const std::optional<QString>& error) {
                                  if (error) t.published << *error;
                                });
             },
         .startForA = [](UserChangeTest& t) { t.pending.emplace(t.usage->fetchUsage()); },
         .shown = [](UserChangeTest& t) { return t.usage->usageText(); },
         .loadForB =
             [](UserChangeTest& t) {
               test::await(std::move(*t.pending));
               test::await(t.usage->fetchUsage());
             }},
        {.name = "display name",
         .path = "/rest/v1/user_details",
         .answerForA = R"({"display_name":"Alice"})",
         .shownForA = QStringLiteral("Alice"),
         .shownForB = QStringLiteral("Bob"),
         .make =
             [](UserChangeTest& t) {
               QObject::connect(t.account.get(), &AuthenticationManager::userDisplayNameChanged,
                                t.account.get(), [&t](const std::optional<QString>& name) {
                                  if (name) t.published << *name;
                                });
             },
         .startForA = [](UserChangeTest&) {},  // the sign-in fetches it
         .shown =
             [](UserChangeTest& t) { return t.account->userDisplayName().value_or(QString()); },
         .loadForB =
             [](UserChangeTest& t) {
               ASSERT_TRUE(QTest::qWaitFor(
                   [&] { return t.account->userDisplayName() == QStringLiteral("Bob"); }, 10000));
             }},
    };
  }

  std::string userA;
  std::string userB;
  std::unique_ptr<OnboardingManager> onboarding;
  std::unique_ptr<UsageManager> usage;
  std::optional<QCoro::Task<>> pending;
  QStringList published;  // every value the manager published, as shown
};

TEST_P(UserChangeTest, AnAnswerForAUserWhoLeftNeverShows) {
  const auto [index, toAnotherUser] = GetParam();
  const Subject subject = subjects().at(index);
  subject.make(*this);
  // A's answer waits at the stand-in until released.
  standIn.scriptNext("GET", subject.path,
                     ScriptedResponse{.chunks = {subject.answerForA}, .holdBeforeChunk = 0});
  switchTo(userA);
  subject.startForA(*this);
  ASSERT_TRUE(QTest::qWaitFor([&] { return requestsTo("GET", subject.path) == 1; }, 10000));

  if (toAnotherUser) {
    switchTo(userB);
    standIn.releaseHeld();
  } else {
    signOut();
    standIn.releaseHeld();
    // Signing B in afterwards takes several round trips more than A's answer needs to land.
    switchTo(userB);
  }
  subject.loadForB(*this);
  // B's own display name has arrived too: nothing of the account is left in flight.
  ASSERT_TRUE(QTest::qWaitFor([&] { return account->userDisplayName() == u"Bob"_s; }, 10000));
  EXPECT_EQ(subject.shown(*this), subject.shownForB);
  EXPECT_FALSE(published.contains(subject.shownForA)) << published.join(u", ").toStdString();
}

std::string caseName(const testing::TestParamInfo<std::tuple<int, bool>>& info) {
  static const char* const names[] = {"Onboarding", "Usage", "DisplayName"};
  return std::string(names[std::get<0>(info.param)]) +
         (std::get<1>(info.param) ? "ToAnotherUser" : "AfterSignOut");
}

INSTANTIATE_TEST_SUITE_P(Managers, UserChangeTest,
                         testing::Combine(testing::Range(0, 3), testing::Bool()), caseName);

}  // namespace
}  // namespace velto
