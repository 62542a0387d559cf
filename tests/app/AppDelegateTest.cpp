/*
 * Tests of AppDelegate's handling of callback and deep links, its launch steps (login item, then
 * the toggle hot key) and its shortcut fallback, plus HostedSignInPages on its own. Each test runs
 * against a StandIn backend through an AuthenticationManager backed by an in-memory secret store
 * and a RecordingUrlOpener, with settings in a temporary folder and a Log::Capture for checking
 * what was logged. A link is used only while HostedSignInPages holds a pending sign-in, so most
 * tests open a page first and then feed the delegate a link through handleURLEvent.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "FakeScheduler.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "app/AppDelegate.h"
#include "app/LogLines.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "platform/sim/MemoryLoginItemService.h"
#include "platform/sim/MemorySecretStore.h"
#include "platform/sim/RecordingUrlOpener.h"
#include "platform/sim/SimHotKeyService.h"
#include "service/AuthenticationManager.h"
#include "service/HostedSignInPages.h"
#include "service/SignInCallback.h"

namespace velto {
namespace {

using standin::StandIn;

QString toQ(const std::string& text) {
  return QString::fromStdString(text);
}

class AppDelegateTest : public testing::Test {
 protected:
  // The account looks for a stored session first; let that finish.
  void SetUp() override {
    // The spy waits up to 10 s for the account's restore, so no test starts while the account is
    // still looking for a stored session.
    QSignalSpy restored(&account, &AuthenticationManager::sessionRestored);
    ASSERT_TRUE(restored.wait(10000)) << "the account was not restored";
  }

  // Mints a real session for the test user and puts its tokens in the fragment, not the query, so
  // a later setQuery can add an instance without touching them.
  QUrl callbackLink() {
    const auto minted = standIn.mintSession(StandIn::kTestUserId);
    return QUrl(QStringLiteral("rizoder://auth#access_token=%1&refresh_token=%2")
                    .arg(toQ(minted.accessToken), toQ(minted.refreshToken)));
  }

  StandIn standIn;
  MemorySecretStore store;
  RecordingUrlOpener browser;
  AuthenticationManager account{{toQ(standIn.baseUrl()), toQ(standIn.anonKey())}, store, browser};
  HostedSignInPages pages{QUrl(toQ(standIn.baseUrl())), browser};
  QTemporaryDir folder;
  NotificationCenter notifications;
  SimHotKeyService hotKeys;
  MemoryLoginItemService loginItem;
  Settings settings{folder.filePath(QStringLiteral("velto.conf"))};
  Log::Capture log;
  // Declared last: members are built in declaration order, and the delegate is given references to
  // the account, pages, notifications, hot keys, login item and settings above it.
  AppDelegate delegate{{account, pages, notifications, hotKeys, loginItem, settings}};
};

TEST_F(AppDelegateTest, ACallbackLinkSignsInOnlyWhileAHostedSignInIsPending) {
  // Only a sign-in it takes brings Velto forward, not any link that arrives.
  QSignalSpy arrived(&delegate, &AppDelegate::signInArrived);
  // No sign-in is pending yet, so the link is logged as ignored and signInArrived stays at zero;
  // runQueued lets any queued work finish before the account is checked.
  delegate.handleURLEvent(callbackLink().toString());
  EXPECT_EQ(arrived.count(), 0);
  EXPECT_TRUE(log.contains(app_log::signInLinkIgnored()));
  test::runQueued();
  EXPECT_FALSE(account.isAuthenticated());

  ASSERT_TRUE(pages.open(HostedSignInPages::Page::signIn));
  EXPECT_EQ(browser.requestedUrls().last(), QUrl(toQ(standIn.baseUrl() + "/login")));
  delegate.handleURLEvent(callbackLink().toString());
  EXPECT_EQ(arrived.count(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return account.userDisplayName().has_value(); }, 10000));
  EXPECT_TRUE(account.isAuthenticated());
  // Taking the link consumes the pending sign-in, so a second identical link would find nothing
  // pending.
  EXPECT_FALSE(pages.isPending()) << "a pending sign-in is used once";
  // No log line may carry the token text, not even a line naming the link.
  for (const QString& line : log.lines()) {
    EXPECT_FALSE(line.contains(QStringLiteral("access_token"))) << line.toStdString();
  }
}

TEST_F(AppDelegateTest, NamesWhatItCannotUseAndAFailedSignIn) {
  struct Case {
    QString text;
    QList<Log::Line> said;  // why it was not used
  };
  // Empty, blank and unparseable text each log linkUnreadable; a known scheme with an unknown path
  // is logged without its query ("tab=1" is dropped); a code callback with no Google sign-in
  // waiting logs two lines.
  const std::vector<Case> cases{
      {QString(), {app_log::linkUnreadable()}},
      {QStringLiteral("   "), {app_log::linkUnreadable()}},
      {QStringLiteral("not a url"), {app_log::linkUnreadable()}},
      {QStringLiteral("rizoder://settings?tab=1"),
       {app_log::unknownDeepLink(QStringLiteral("rizoder://settings"))}},
      // A code callback with no Google sign-in waiting for it.
      {QStringLiteral("rizoder://auth?code=SECRET"),
       {app_log::unknownDeepLink(QStringLiteral("rizoder://auth")), app_log::signInCodeIgnored()}},
  };
  QSignalSpy arrived(&delegate, &AppDelegate::signInArrived);
  for (const Case& c : cases) {
    // Cleared for each case, so a case's expected lines cannot be met by an earlier case's output.
    log.clear();
    delegate.handleURLEvent(c.text);
    for (const Log::Line& line : c.said)
      EXPECT_TRUE(log.contains(line)) << c.text.toStdString() << ": " << line.text.toStdString();
    for (const QString& line : log.lines())
      EXPECT_FALSE(line.contains(QStringLiteral("SECRET"))) << line.toStdString();
  }
  EXPECT_EQ(arrived.count(), 0);

  // Tokens the auth service refuses.
  log.clear();
  ASSERT_TRUE(pages.open(HostedSignInPages::Page::signIn));
  delegate.handleURLEvent(QStringLiteral("rizoder://auth#access_token=forged&refresh_token=x"));
  // The failure line's text goes on to name the service's reason, which is not known ahead, so
  // lines are matched by level and by the prefix built with an empty reason.
  const Log::Line failed = app_log::deepLinkSignInFailed(QString());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return std::ranges::any_of(log.entries(), [&](const Log::Line& line) {
          return line.level == failed.level && line.text.startsWith(failed.text);
        });
      },
      10000));
  EXPECT_FALSE(account.isAuthenticated());
}

TEST_F(AppDelegateTest, AGoogleSignInTakesItsCallbackFirst) {
  ASSERT_TRUE(pages.open(HostedSignInPages::Page::signUp));
  auto signIn = account.signInWithGoogle();
  // The Google sign-in consumes the code callback (here an error, so it resolves false) before any
  // deep-link handling, leaving the hosted sign-in pending.
  delegate.handleURLEvent(QStringLiteral("rizoder://auth?error=access_denied"));
  EXPECT_FALSE(test::await(std::move(signIn)));
  EXPECT_TRUE(pages.isPending()) << "the code callback did not touch the hosted sign-in";
  EXPECT_FALSE(log.contains(app_log::unknownDeepLink(QStringLiteral("rizoder://auth"))))
      << "the sign-in took it: it is no deep link";
}

TEST_F(AppDelegateTest, LaunchTakesTheHotKeyAndTheLoginItemInOrder) {
  loginItem.current = LoginItemStatus::notRegistered;
  // enableLoginItem writes once for notRegistered, and the default toggle is registered when the
  // settings file holds no shortcut.
  delegate.applicationDidFinishLaunching(nullptr, QString());
  EXPECT_EQ(loginItem.enableCalls, 1);
  EXPECT_EQ(loginItem.current, LoginItemStatus::enabled);
  EXPECT_EQ(hotKeys.registered, HotKey::defaultToggle());

  // Each release is one "showFloatingWindow", at once.
  int posted = 0;
  // The counter is checked straight after each release, so each post is expected to be delivered
  // synchronously, one per release.
  notifications.observe(QStringLiteral("showFloatingWindow"), &notifications,
                        [&](const Notification&) { ++posted; });
  ASSERT_TRUE(hotKeys.release());
  EXPECT_EQ(posted, 1);
  ASSERT_TRUE(hotKeys.release());
  EXPECT_EQ(posted, 2);
}

// A stale entry (another program's) is written again; one the user switched off stays off.
TEST_F(AppDelegateTest, LeavesALoginItemAloneOnceItIsThereOrSwitchedOff) {
  // status before, the write's refusal, status after, writes, the line saying a write failed
  const std::vector<std::tuple<LoginItemStatus, std::optional<QString>, LoginItemStatus, int,
                               std::optional<Log::Line>>>
      cases{
          {LoginItemStatus::enabled, std::nullopt, LoginItemStatus::enabled, 0, std::nullopt},
          {LoginItemStatus::disabledByUser, std::nullopt, LoginItemStatus::disabledByUser, 0,
           std::nullopt},
          {LoginItemStatus::notRegistered, QStringLiteral("Permission denied"),
           LoginItemStatus::notRegistered, 1,
           app_log::loginItemNotEnabled(QStringLiteral("Permission denied"))},
          {LoginItemStatus::stale, std::nullopt, LoginItemStatus::enabled, 1, std::nullopt},
      };
  // The fake's status, refusal and write count are reset for each case, so each case starts from
  // its own status with nothing left over from the last.
  for (const auto& [status, refusal, after, writes, failure] : cases) {
    loginItem.current = status;
    loginItem.refusal = refusal;
    loginItem.enableCalls = 0;
    log.clear();
    delegate.enableLoginItem();
    EXPECT_EQ(loginItem.current, after);
    EXPECT_EQ(loginItem.enableCalls, writes);
    // The empty-reason line's text is used as a filter substring: a failing case must leave
    // exactly that one line, and every other case none.
    EXPECT_EQ(log.lines().filter(app_log::loginItemNotEnabled({}).text),
              failure ? QStringList{failure->text} : QStringList{});
    if (failure) EXPECT_TRUE(log.contains(*failure));
  }
}

TEST_F(AppDelegateTest, FallsBackToCtrlShiftYForAShortcutItCannotTake) {
  const QString file = folder.filePath(QStringLiteral("shortcut.conf"));
  // A bare key and a two-step sequence are both refused; each refusal logs one fallback line
  // naming the setting, its key and the default.
  for (const QString& setting : {QStringLiteral("Y"), QStringLiteral("Ctrl+A, Ctrl+B")}) {
    test::writeSetting(file, Settings::kToggleVeltoHotkey, setting);
    const Settings settings(file);
    const AppDelegate withSetting({account, pages, notifications, hotKeys, loginItem, settings});
    log.clear();
    EXPECT_EQ(withSetting.toggleVeltoHotKey(), HotKey::defaultToggle());
    EXPECT_EQ(log.entries().count(app_log::shortcutFallback(
                  setting, QString::fromLatin1(Settings::kToggleVeltoHotkey),
                  HotKey::defaultToggle().text())),
              1);
  }
  test::writeSetting(file, Settings::kToggleVeltoHotkey, QStringLiteral("Alt+Space"));
  const Settings settings(file);
  AppDelegate withSetting({account, pages, notifications, hotKeys, loginItem, settings});
  EXPECT_EQ(withSetting.toggleVeltoHotKey(), (HotKey{Qt::Key_Space, Qt::AltModifier}));

  // With Alt+Space accepted from the settings but taken by another program, launch emits
  // hotKeyUnavailable once with a readable reason.
  hotKeys.refusal = HotKeyError::Kind::inUse;
  QSignalSpy unavailable(&withSetting, &AppDelegate::hotKeyUnavailable);
  withSetting.applicationDidFinishLaunching(nullptr, QString());
  ASSERT_EQ(unavailable.count(), 1);
  EXPECT_EQ(unavailable[0][0].toString(),
            QStringLiteral("Alt+Space is in use by another application"));
}

TEST(HostedSignInPages, OpensTheHostedPagesOverHttpsOrLoopbackOnly) {
  RecordingUrlOpener browser;
  HostedSignInPages hosted(QUrl(QStringLiteral("https://signin.example/")), browser);
  ASSERT_TRUE(hosted.open(HostedSignInPages::Page::signUp));
  EXPECT_EQ(browser.requestedUrls().last(), QUrl(QStringLiteral("https://signin.example/signup")));

  // A plain http base is refused, and a refused open leaves nothing pending.
  HostedSignInPages plain(QUrl(QStringLiteral("http://signin.example")), browser);
  EXPECT_FALSE(plain.open(HostedSignInPages::Page::signIn));
  EXPECT_FALSE(plain.isPending());

  // A pending sign-in runs out, counted from the last page opened.
  test::FakeScheduler scheduler;
  // Opened at 0 and again at 25 ms, the deadline moves to 75 ms; after 74 ms in all it is still
  // pending, and the last 1 ms ends it with stage noLinkCame.
  const std::chrono::milliseconds wait(50);
  HostedSignInPages brief(QUrl(QStringLiteral("https://signin.example")), browser,
                          SignInCallback::forInstance({}), wait, scheduler);
  ASSERT_TRUE(brief.open(HostedSignInPages::Page::signIn));
  scheduler.advance(wait / 2);
  ASSERT_TRUE(brief.open(HostedSignInPages::Page::signIn));
  scheduler.advance(wait - std::chrono::milliseconds(1));
  EXPECT_TRUE(brief.isPending());
  scheduler.advance(std::chrono::milliseconds(1));
  EXPECT_FALSE(brief.isPending());
  EXPECT_EQ(brief.attempt().stage, HostedSignInPages::Attempt::Stage::noLinkCame);
  EXPECT_FALSE(brief.takePending());

  // Another instance's pages name its callback, so that their link comes back to it.
  HostedSignInPages demo(QUrl(QStringLiteral("https://signin.example/")), browser,
                         SignInCallback::forInstance(QStringLiteral("demo")));
  ASSERT_TRUE(demo.open(HostedSignInPages::Page::signIn));
  EXPECT_EQ(browser.requestedUrls().last().toString(QUrl::FullyEncoded),
            QStringLiteral(
                "https://signin.example/login?redirect_to=rizoder%3A%2F%2Fauth%3Finstance%3Ddemo"));
}

// A link that names another instance is that Velto's: it is never used here, also while a
// sign-in waits, and the user is told that a sign-in link was not used. Named by this Velto's
// own instance, it is used.
TEST_F(AppDelegateTest, TakesOnlyTheLinksThatNameItsOwnInstance) {
  // callbackLink has no query, so setQuery gives exactly one instance parameter; an empty instance
  // leaves the link without one.
  const auto named = [&](const QString& instance) {
    QUrl link = callbackLink();
    if (!instance.isEmpty()) link.setQuery(QStringLiteral("instance=") + instance);
    return link.toString(QUrl::FullyEncoded);
  };
  QSignalSpy arrived(&delegate, &AppDelegate::signInArrived);
  QSignalSpy ignored(&delegate, &AppDelegate::signInLinkIgnored);
  ASSERT_TRUE(pages.open(HostedSignInPages::Page::signIn));
  // While this Velto has no instance set, each of these names another Velto, including an encoded
  // slash and a repeated parameter; each is ignored and the pending sign-in stays.
  for (const QString& link : {named(QStringLiteral("demo")), named(QStringLiteral("a%2Fb")),
                              named(QStringLiteral("demo&instance=demo"))}) {
    log.clear();
    delegate.handleURLEvent(link);
    EXPECT_TRUE(log.contains(app_log::linkForAnotherVelto(QStringLiteral("rizoder://auth"))))
        << link.toStdString();
  }
  EXPECT_EQ(ignored.count(), 3);
  EXPECT_EQ(arrived.count(), 0);
  EXPECT_TRUE(pages.isPending()) << "the sign-in still waits for its own link";

  // As "demo", the installed Velto's link (no instance) is now someone else's; the variable is
  // unset straight after, so later tests see no instance.
  qputenv("VELTO_INSTANCE", "demo");
  delegate.handleURLEvent(named({}));
  EXPECT_EQ(ignored.count(), 4) << "the installed Velto's link reached the demo";
  delegate.handleURLEvent(named(QStringLiteral("demo")));
  qunsetenv("VELTO_INSTANCE");
  EXPECT_EQ(arrived.count(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return account.isAuthenticated(); }, 10000));
}

}  // namespace
}  // namespace velto
