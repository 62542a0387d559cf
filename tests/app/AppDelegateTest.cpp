#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "StandIn.h"
#include "TestSupport.h"
#include "app/AppDelegate.h"
#include "capture/ScreenshotManager.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/Settings.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/MemoryLoginItemService.h"
#include "platform/sim/MemorySecretStore.h"
#include "platform/sim/RecordingUrlOpener.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimHotKeyService.h"
#include "platform/sim/SimScreenCapture.h"
#include "service/AuthenticationManager.h"
#include "service/HostedSignInPages.h"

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
    QSignalSpy restored(&account, &AuthenticationManager::sessionRestored);
    ASSERT_TRUE(restored.wait(10000)) << "the account was not restored";
  }

  QUrl callbackLink() {
    const auto minted = standIn.mintSession(StandIn::kTestUserId);
    return QUrl(QStringLiteral("rizoder://auth#access_token=%1&refresh_token=%2")
                    .arg(toQ(minted.accessToken), toQ(minted.refreshToken)));
  }

  // The lines of the delegate, in order.
  QStringList delegateLines() const { return log.lines().filter(QStringLiteral(" AppDelegate: ")); }

  StandIn standIn;
  MemorySecretStore store;
  RecordingUrlOpener browser;
  AuthenticationManager account{{toQ(standIn.baseUrl()), toQ(standIn.anonKey())}, store, browser};
  HostedSignInPages pages{QUrl(toQ(standIn.baseUrl())), browser};
  QTemporaryDir folder;
  MemoryClipboard clipboard;
  SimDesktop desktop{clipboard};
  SimScreenCapture screen;
  ScreenshotManager screenshots{screen, desktop, folder.filePath(QStringLiteral("shots"))};
  NotificationCenter notifications;
  SimHotKeyService hotKeys;
  MemoryLoginItemService loginItem;
  Settings settings{folder.filePath(QStringLiteral("velto.conf"))};
  Log::Capture log;
  AppDelegate delegate{{account, pages, screenshots, notifications, hotKeys, loginItem, settings}};
};

TEST_F(AppDelegateTest, ACallbackLinkSignsInOnlyWhileAHostedSignInIsPending) {
  // Only a sign-in it takes brings Velto forward, not any link that arrives.
  QSignalSpy arrived(&delegate, &AppDelegate::signInArrived);
  delegate.handleURLEvent(callbackLink().toString());
  EXPECT_EQ(arrived.count(), 0);
  EXPECT_EQ(
      delegateLines(),
      QStringList({QStringLiteral("🎯 AppDelegate: handleURLEvent called"),
                   QStringLiteral("📱 AppDelegate: Received URL: rizoder://auth"),
                   QStringLiteral("🔗 AppDelegate: Processing deep link"),
                   QStringLiteral("🔐 AppDelegate: Authentication tokens found"),
                   QStringLiteral("⚠️ AppDelegate: Ignored a sign-in link: no sign-in from "
                                  "this Velto is pending")}));

  ASSERT_TRUE(pages.open(HostedSignInPages::Page::signIn));
  EXPECT_EQ(browser.requestedUrls().last(), QUrl(toQ(standIn.baseUrl() + "/login")));
  delegate.handleURLEvent(callbackLink().toString());
  EXPECT_EQ(arrived.count(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return account.userDisplayName().has_value(); }, 10000));
  EXPECT_TRUE(account.isAuthenticated());
  EXPECT_TRUE(
      log.contains(QStringLiteral("✅ AppDelegate: Successfully authenticated via deep link")));
  EXPECT_FALSE(pages.isPending()) << "a pending sign-in is used once";
  // Had the first link been taken, its sign-in would have started before this one.
  EXPECT_EQ(log.lines().count(QStringLiteral("🔄 Setting session with provided tokens...")), 1)
      << "only the link that came while the sign-in was pending is used";
  for (const QString& line : log.lines()) {
    EXPECT_FALSE(line.contains(QStringLiteral("access_token"))) << line.toStdString();
  }
}

TEST_F(AppDelegateTest, NamesWhatItCannotUseAndAFailedSignIn) {
  struct Case {
    QString text;
    QStringList lines;  // after "handleURLEvent called"
  };
  const std::vector<Case> cases{
      {QString(), {QStringLiteral("❌ AppDelegate: Failed to get URL from event")}},
      {QStringLiteral("   "), {QStringLiteral("❌ AppDelegate: Failed to get URL from event")}},
      {QStringLiteral("not a url"),
       {QStringLiteral("❌ AppDelegate: Failed to get URL from event")}},
      {QStringLiteral("rizoder://settings?tab=1"),
       {QStringLiteral("📱 AppDelegate: Received URL: rizoder://settings"),
        QStringLiteral("🔗 AppDelegate: Processing deep link"),
        QStringLiteral("❓ AppDelegate: Unknown deep link: rizoder://settings")}},
      // A code callback with no Google sign-in waiting for it.
      {QStringLiteral("rizoder://auth?code=SECRET"),
       {QStringLiteral("📱 AppDelegate: Received URL: rizoder://auth"),
        QStringLiteral("🔗 AppDelegate: Processing deep link"),
        QStringLiteral("❓ AppDelegate: Unknown deep link: rizoder://auth"),
        QStringLiteral("⚠️ AppDelegate: Ignored a sign-in code: no sign-in is pending")}},
  };
  for (const Case& c : cases) {
    log.clear();
    delegate.handleURLEvent(c.text);
    EXPECT_EQ(delegateLines(),
              QStringList{QStringLiteral("🎯 AppDelegate: handleURLEvent called")} + c.lines)
        << c.text.toStdString();
  }

  // Tokens the auth service refuses.
  log.clear();
  ASSERT_TRUE(pages.open(HostedSignInPages::Page::signIn));
  delegate.handleURLEvent(QStringLiteral("rizoder://auth#access_token=forged&refresh_token=x"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !log.lines().filter(QStringLiteral("Failed to authenticate")).isEmpty(); },
      10000));
  EXPECT_TRUE(log.lines().last().startsWith(
      QStringLiteral("❌ AppDelegate: Failed to authenticate with deep link: ")));
  EXPECT_FALSE(account.isAuthenticated());
}

TEST_F(AppDelegateTest, AGoogleSignInTakesItsCallbackFirst) {
  ASSERT_TRUE(pages.open(HostedSignInPages::Page::signUp));
  auto signIn = account.signInWithGoogle();
  delegate.handleURLEvent(QStringLiteral("rizoder://auth?error=access_denied"));
  EXPECT_FALSE(test::await(std::move(signIn)));
  EXPECT_TRUE(pages.isPending()) << "the code callback did not touch the hosted sign-in";
  EXPECT_FALSE(log.contains(QStringLiteral("🔗 AppDelegate: Processing deep link")));
}

TEST_F(AppDelegateTest, LaunchTakesTheHotKeyAndTheLoginItemInOrder) {
  delegate.applicationDidFinishLaunching(nullptr, QString());
  EXPECT_EQ(delegateLines(),
            QStringList({QStringLiteral("🚀 AppDelegate: Application did finish launching"),
                         QStringLiteral("📱 AppDelegate: URL handler registered"),
                         QStringLiteral("✅ AppDelegate: Login item enabled successfully")}));
  EXPECT_EQ(hotKeys.registered, HotKey::defaultToggle());

  // Each release is a screenshot and one "showFloatingWindow" with its file; without the
  // permission, the window is still asked for, with nothing.
  QList<QVariant> posted;
  notifications.observe(QStringLiteral("showFloatingWindow"), &notifications,
                        [&](const Notification& n) { posted.append(n.object); });
  ASSERT_TRUE(hotKeys.release());
  ASSERT_TRUE(QTest::qWaitFor([&] { return posted.size() == 1; }, 10000));
  const QUrl file = posted[0].toUrl();
  EXPECT_TRUE(file.isLocalFile());
  EXPECT_TRUE(QFile::exists(file.toLocalFile()));
  desktop.screenRecordingGranted = false;
  ASSERT_TRUE(hotKeys.release());
  ASSERT_TRUE(QTest::qWaitFor([&] { return posted.size() == 2; }, 10000));
  EXPECT_FALSE(posted[1].isValid());
}

// A stale entry (another program's) is written again; one the user switched off stays off.
TEST_F(AppDelegateTest, LeavesALoginItemAloneOnceItIsThereOrSwitchedOff) {
  const QString stale =
      QStringLiteral("🔄 AppDelegate: Login item starts another program; writing it again");
  const std::vector<std::tuple<LoginItemStatus, std::optional<QString>, QStringList, int>> cases{
      {LoginItemStatus::enabled,
       std::nullopt,
       {QStringLiteral("✅ AppDelegate: Login item already enabled")},
       0},
      {LoginItemStatus::disabledByUser,
       std::nullopt,
       {QStringLiteral("ℹ️ AppDelegate: Login item disabled by user")},
       0},
      {LoginItemStatus::notRegistered,
       QStringLiteral("Permission denied"),
       {QStringLiteral("❌ AppDelegate: Failed to enable login item: Permission denied")},
       1},
      {LoginItemStatus::stale,
       std::nullopt,
       {stale, QStringLiteral("✅ AppDelegate: Login item enabled successfully")},
       1},
  };
  for (const auto& [status, refusal, line, writes] : cases) {
    loginItem.current = status;
    loginItem.refusal = refusal;
    loginItem.enableCalls = 0;
    log.clear();
    delegate.enableLoginItem();
    EXPECT_EQ(delegateLines(), line);
    EXPECT_EQ(loginItem.enableCalls, writes);
  }
}

TEST_F(AppDelegateTest, FallsBackToCtrlShiftYForAShortcutItCannotTake) {
  for (const QString& setting : {QStringLiteral("Y"), QStringLiteral("Ctrl+A, Ctrl+B")}) {
    settings.setValue(Settings::kToggleVeltoHotkey, setting);
    log.clear();
    EXPECT_EQ(delegate.toggleVeltoHotKey(), HotKey::defaultToggle());
    EXPECT_EQ(delegateLines().size(), 1);
  }
  settings.setValue(Settings::kToggleVeltoHotkey, QStringLiteral("Alt+Space"));
  EXPECT_EQ(delegate.toggleVeltoHotKey(), (HotKey{Qt::Key_Space, Qt::AltModifier}));

  hotKeys.refusal = HotKeyError::Kind::inUse;
  log.clear();
  delegate.applicationDidFinishLaunching(nullptr, QString());
  EXPECT_TRUE(
      log.contains(QStringLiteral("❌ AppDelegate: Alt+Space is in use by another application")));
}

TEST(HostedSignInPages, OpensTheHostedPagesOverHttpsOrLoopbackOnly) {
  RecordingUrlOpener browser;
  HostedSignInPages hosted(QUrl(QStringLiteral("https://signin.example/")), browser);
  ASSERT_TRUE(hosted.open(HostedSignInPages::Page::signUp));
  EXPECT_EQ(browser.requestedUrls().last(), QUrl(QStringLiteral("https://signin.example/signup")));

  HostedSignInPages plain(QUrl(QStringLiteral("http://signin.example")), browser);
  EXPECT_FALSE(plain.open(HostedSignInPages::Page::signIn));
  EXPECT_FALSE(plain.isPending());

  HostedSignInPages brief(QUrl(QStringLiteral("https://signin.example")), browser,
                          std::chrono::milliseconds(50));
  ASSERT_TRUE(brief.open(HostedSignInPages::Page::signIn));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !brief.isPending(); }, 10000))
      << "a pending sign-in runs out";
  EXPECT_FALSE(brief.takePending());
}

}  // namespace
}  // namespace velto
