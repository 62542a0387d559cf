#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "StandIn.h"
#include "TestSupport.h"
#include "app/IncomingLinks.h"
#include "core/Log.h"
#include "platform/sim/MemorySecretStore.h"
#include "platform/sim/RecordingUrlOpener.h"
#include "service/AuthenticationManager.h"
#include "service/HostedSignInPages.h"

namespace velto {
namespace {

using standin::StandIn;

QString toQ(const std::string& text) {
  return QString::fromStdString(text);
}

class IncomingLinksTest : public testing::Test {
 protected:
  // The account looks for a stored session first; let that finish.
  void SetUp() override {
    // The restore finishes through the event loop, so a spy attached after construction still sees
    // it. The wait gives up after 10 s.
    QSignalSpy restored(&account, &AuthenticationManager::sessionRestored);
    ASSERT_TRUE(restored.wait(10000)) << "the account was not restored";
  }

  // Each call mints a fresh session for the test user and puts both tokens in the link's fragment.
  QUrl callbackLink() {
    const auto minted = standIn.mintSession(StandIn::kTestUserId);
    return QUrl(QStringLiteral("rizoder://auth#access_token=%1&refresh_token=%2")
                    .arg(toQ(minted.accessToken), toQ(minted.refreshToken)));
  }

  StandIn standIn;
  MemorySecretStore store;
  RecordingUrlOpener browser;
  // The account uses the store and browser declared above it. The pages share the same browser, so
  // requestedUrls shows which page was opened.
  AuthenticationManager account{{toQ(standIn.baseUrl()), toQ(standIn.anonKey())}, store, browser};
  HostedSignInPages pages{QUrl(toQ(standIn.baseUrl())), browser};
  IncomingLinks links{account, pages};
  Log::Capture log;
};

TEST_F(IncomingLinksTest, ACallbackLinkSignsInOnlyWhileAHostedSignInIsPending) {
  // No hosted sign-in is pending yet, so this link is only logged and dropped.
  links.handle(callbackLink());
  EXPECT_TRUE(log.contains(QStringLiteral(
      "⚠️ IncomingLinks: Ignored a sign-in link: no sign-in from this Velto is pending")));

  ASSERT_TRUE(pages.open(HostedSignInPages::Page::signIn));
  EXPECT_EQ(browser.requestedUrls().last(), QUrl(toQ(standIn.baseUrl() + "/login")));
  links.handle(callbackLink());
  // The sign-in completes asynchronously; a display name shows that it has finished.
  EXPECT_TRUE(QTest::qWaitFor([&] { return account.userDisplayName().has_value(); }, 10000));
  EXPECT_TRUE(account.isAuthenticated());
  EXPECT_FALSE(pages.isPending()) << "a pending sign-in is used once";
  // Had the first link been taken, its sign-in would have started before this one.
  EXPECT_EQ(log.lines().count(QStringLiteral("🔄 Setting session with provided tokens...")), 1)
      << "only the link that came while the sign-in was pending is used";
  // No log line may carry the token fields of the link.
  for (const QString& line : log.lines()) {
    EXPECT_FALSE(line.contains(QStringLiteral("access_token"))) << line.toStdString();
  }
}

TEST_F(IncomingLinksTest, AGoogleSignInTakesItsCallbackFirst) {
  ASSERT_TRUE(pages.open(HostedSignInPages::Page::signUp));
  // The error arrives in the query rather than the fragment and ends the Google sign-in with
  // false. The signUp page's pending sign-in survives it.
  auto signIn = account.signInWithGoogle();
  links.handle(QUrl(QStringLiteral("rizoder://auth?error=access_denied")));
  EXPECT_FALSE(test::await(std::move(signIn)));
  EXPECT_TRUE(pages.isPending()) << "the code callback did not touch the hosted sign-in";
}

TEST(HostedSignInPages, OpensTheHostedPagesOverHttpsOrLoopbackOnly) {
  RecordingUrlOpener browser;
  HostedSignInPages hosted(QUrl(QStringLiteral("https://signin.example/")), browser);
  ASSERT_TRUE(hosted.open(HostedSignInPages::Page::signUp));
  EXPECT_EQ(browser.requestedUrls().last(), QUrl(QStringLiteral("https://signin.example/signup")));

  // An http base opens nothing and leaves no sign-in pending.
  HostedSignInPages plain(QUrl(QStringLiteral("http://signin.example")), browser);
  EXPECT_FALSE(plain.open(HostedSignInPages::Page::signIn));
  EXPECT_FALSE(plain.isPending());

  // The third argument gives the pending sign-in a 50 ms lifetime. After that, isPending is false
  // and takePending returns nothing.
  HostedSignInPages brief(QUrl(QStringLiteral("https://signin.example")), browser,
                          std::chrono::milliseconds(50));
  ASSERT_TRUE(brief.open(HostedSignInPages::Page::signIn));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !brief.isPending(); }, 10000))
      << "a pending sign-in runs out";
  EXPECT_FALSE(brief.takePending());
}

}  // namespace
}  // namespace velto
