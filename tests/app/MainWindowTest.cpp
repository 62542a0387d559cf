#include <gtest/gtest.h>

#include <QApplication>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "AccountFixture.h"
#include "Artifacts.h"
#include "TestSupport.h"
#include "app/AppMenu.h"
#include "app/AppServices.h"
#include "app/MainWindow.h"
#include "app/VeltoApp.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/MemoryLoginItemService.h"
#include "platform/sim/RecordingWindowPlacement.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimHotKeyService.h"
#include "platform/sim/SimScreenCapture.h"
#include "service/OnboardingManager.h"

namespace velto {
namespace {

using standin::StandIn;

TEST(MainRoute, ShowsTheFirstRouteThatApplies) {
  struct Case {
    bool signedIn, loading, completed;
    MainRoute route;
  };
  const std::vector<Case> cases{
      {true, true, false, MainRoute::loading},     {true, true, true, MainRoute::loading},
      {false, true, false, MainRoute::signIn},     {false, true, true, MainRoute::signIn},
      {false, false, true, MainRoute::signIn},     {true, false, true, MainRoute::workspace},
      {true, false, false, MainRoute::onboarding},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mainRoute(c.signedIn, c.loading, c.completed), c.route)
        << c.signedIn << c.loading << c.completed;
  }
}

// The main window and the menu over the real account and onboarding, against the stand-in.
class ShellTest : public test::AccountFixture {
 protected:
  void SetUp() override {
    launchAccount();
    onboarding = std::make_unique<OnboardingManager>(*backend, *account);
    waitUntilRestored();
  }

  // Each route's view is a plain widget named after it, so the test can tell them apart.
  MainWindow::Views namedViews() {
    const auto named = [this](const char* name, QSize size) {
      return [this, name, size] {
        auto* view = new QWidget;
        view->setObjectName(QString::fromLatin1(name));
        view->setMinimumSize(size);
        made.append(view);
        return view;
      };
    };
    return {named("sign-in", {780, 640}), named("workspace", {100, 100}),
            named("onboarding", {780, 580})};
  }

  bool settlesOn(MainWindow& window, MainRoute route) {
    return QTest::qWaitFor([&] { return window.route() == route; }, 10000);
  }

  std::unique_ptr<OnboardingManager> onboarding;
  QList<QPointer<QWidget>> made;
};

TEST_F(ShellTest, TheMainWindowFollowsSignInAndOnboarding) {
  standIn.setOnboardingCompleted(StandIn::kTestUserId, false);
  MainWindow window(*account, *onboarding, namedViews());
  EXPECT_EQ(window.route(), MainRoute::signIn);
  EXPECT_EQ(window.content()->objectName(), QStringLiteral("sign-in"));
  EXPECT_EQ(window.size(), QSize(780, 640)) << "the sign-in view keeps its own size";
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Velto"));

  signIn(StandIn::kTestUserId);
  ASSERT_TRUE(settlesOn(window, MainRoute::onboarding));
  EXPECT_EQ(window.size(), QSize(780, 580));
  QTest::qWait(0);
  EXPECT_TRUE(made.first().isNull()) << "the sign-in view is deleted once left";

  // Onboarding done in place: the workspace replaces it, resizable down to 800 × 400.
  test::await(onboarding->completeOnboarding());
  ASSERT_TRUE(settlesOn(window, MainRoute::workspace));
  EXPECT_EQ(window.minimumSize(), QSize(800, 400));
  EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  const QPointer<QWidget> workspace = window.content();

  signOut();
  ASSERT_TRUE(settlesOn(window, MainRoute::signIn));
  QTest::qWait(0);
  EXPECT_TRUE(workspace.isNull()) << "signing out deletes the workspace";
}

// A keyring that refuses the session (one without a login collection, say): the sign-in goes on
// for this run, and the window tells the user so, once for each sign-in.
TEST_F(ShellTest, ASignInTheKeyringCannotStoreIsTold) {
  standIn.setOnboardingCompleted(StandIn::kTestUserId, false);
  MainWindow window(*account, *onboarding, namedViews());
  window.show();
  store.failNext(QStringLiteral("No such secret collection"), 100);
  for (int round = 0; round < 2; ++round) {
    signIn(StandIn::kTestUserId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.sessionNotice() != nullptr; }, 10000)) << round;
    EXPECT_TRUE(settlesOn(window, MainRoute::onboarding)) << "the session lives for this run";
    const QPointer<QWidget> notice = window.sessionNotice();
    const auto* box = qobject_cast<QMessageBox*>(notice.data());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->text().contains(QStringLiteral("signed in for this run only")));
    EXPECT_EQ(box->detailedText(), QStringLiteral("No such secret collection"));
    EXPECT_FALSE(store.contents().contains(QStringLiteral("session")));
    if (round == 0)
      test::saveArtifact(notice->grab().toImage(), QStringLiteral("session-not-stored-notice"));
    notice->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice.isNull(); }, 10000));
    signOut();
  }
}

TEST_F(ShellTest, TheMenuListsItsItemsAndSignOutOnlyWhileSignedIn) {
  int opened = 0;
  AppMenu menu(*account, HotKey::defaultToggle(),
               {.openWorkspace = [&] { ++opened; }, .openPermissions = {}, .quit = {}, .signOut = {}});
  const auto texts = [&] {
    QStringList items;
    for (QAction* action : menu.actions())
      items.append(action->isSeparator() ? QStringLiteral("|") : action->text());
    return items;
  };
  EXPECT_EQ(texts(), QStringList({"Open Velto Workspace", "|", "Open Permissions", "|",
                                  "Quit Velto Completely", "|", "Ctrl + Shift + Y to Start!"}));
  EXPECT_FALSE(menu.actions().last()->isEnabled());
  menu.actions().first()->trigger();
  EXPECT_EQ(opened, 1);

  signIn(StandIn::kTestUserId);
  QAction update(QStringLiteral("Check for Updates…"));
  menu.setUpdateItem(&update);
  EXPECT_EQ(texts(), QStringList({"Open Velto Workspace", "|", "Check for Updates…",
                                  "Open Permissions", "|", "Quit Velto Completely", "Sign Out",
                                  "|", "Ctrl + Shift + Y to Start!"}));
  signOut();
  EXPECT_FALSE(texts().contains(QStringLiteral("Sign Out")));
  EXPECT_TRUE(texts().contains(QStringLiteral("Check for Updates…")));

  EXPECT_EQ(AppMenu::startLine({Qt::Key_F2, Qt::AltModifier}), QStringLiteral("Alt + F2 to Start!"));
}

// Without a tray host (the offscreen platform has none) the menu is the main window's menu bar.
TEST(VeltoApp, WithoutATrayTheMenuBecomesTheMainWindowsMenuBar) {
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  QTemporaryDir folder;
  MemorySecretStore secrets;
  RecordingUrlOpener browser;
  MemoryClipboard clipboard;
  SimDesktop desktop(clipboard);
  SimScreenCapture screen;
  SimHotKeyService hotKeys;
  MemoryLoginItemService loginItem;
  RecordingWindowPlacement windows;
  AppServices services({secrets, browser, clipboard, desktop, desktop, desktop, screen, hotKeys,
                        loginItem, windows},
                       folder.filePath(QStringLiteral("velto.conf")));
  for (const bool background : {false, true}) {
    VeltoApp velto(services, {}, {.background = background, .trayWait = std::chrono::milliseconds(300)});
    QWidget* window = velto.window(QStringLiteral("main-window"));
    if (background) {
      EXPECT_EQ(window, nullptr) << "a background start waits for a tray first";
      ASSERT_TRUE(QTest::qWaitFor([&] { return velto.window(QStringLiteral("main-window")); }, 5000));
      window = velto.window(QStringLiteral("main-window"));
    }
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(velto.hasTrayIcon());
    auto* bar = qobject_cast<QMenuBar*>(window->layout()->menuBar());
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 1);
    EXPECT_EQ(bar->actions().first()->text(), QStringLiteral("Velto"));
    EXPECT_EQ(bar->actions().first()->menu(), &velto.menu());

    velto.open(QStringLiteral("permissions-manager"));
    QWidget* permissions = velto.window(QStringLiteral("permissions-manager"));
    ASSERT_NE(permissions, nullptr);
    EXPECT_EQ(permissions->windowTitle(), QStringLiteral("Permissions"));
    velto.open(QStringLiteral("permissions-manager"));
    EXPECT_EQ(velto.window(QStringLiteral("permissions-manager")), permissions)
        << "a second open brings the same window forward";
  }
}

}  // namespace
}  // namespace velto
