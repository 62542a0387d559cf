#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "AccountFixture.h"
#include "Artifacts.h"
#include "SimulatedProgram.h"
#include "TestSupport.h"
#include "app/AppMenu.h"
#include "app/LogLines.h"
#include "app/MainWindow.h"
#include "app/VeltoApp.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "service/HostedSignInPages.h"
#include "service/OnboardingManager.h"
#include "shell/MainWindowView.h"
#include "ui/Button.h"
#include "ui/Palette.h"

namespace velto {
namespace {

using standin::StandIn;
using namespace Qt::StringLiterals;

TEST(MainRoute, ShowsTheFirstRouteThatApplies) {
  struct Case {
    bool signedIn, loading, completed;
    MainRoute route;
    bool loadFailed = false;
  };
  const std::vector<Case> cases{
      {true, true, false, MainRoute::loading},
      {true, true, true, MainRoute::loading},
      {false, true, false, MainRoute::signIn},
      {false, true, true, MainRoute::signIn},
      {false, false, true, MainRoute::signIn},
      {true, false, true, MainRoute::workspace},
      {true, false, false, MainRoute::onboarding},
      // A status that could not be loaded is no answer, also while a retry loads it.
      {true, false, false, MainRoute::unreachable, true},
      {true, true, false, MainRoute::unreachable, true},
      {false, false, false, MainRoute::signIn, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mainRoute(c.signedIn, c.loading, c.completed, false, c.loadFailed), c.route)
        << c.signedIn << c.loading << c.completed << c.loadFailed;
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
  EXPECT_TRUE(QTest::qWaitFor([&] { return made.first().isNull(); }, 5000))
      << "the sign-in view is deleted once left";

  // Onboarding done in place: the workspace replaces it, resizable down to 800 × 400.
  test::await(onboarding->completeOnboarding());
  ASSERT_TRUE(settlesOn(window, MainRoute::workspace));
  EXPECT_EQ(window.minimumSize(), QSize(800, 400));
  EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  const QPointer<QWidget> workspace = window.content();

  signOut();
  ASSERT_TRUE(settlesOn(window, MainRoute::signIn));
  EXPECT_TRUE(QTest::qWaitFor([&] { return workspace.isNull(); }, 5000))
      << "signing out deletes the workspace";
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
  AppMenu menu(
      *account, HotKey::defaultToggle(),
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
  EXPECT_EQ(texts(),
            QStringList({"Open Velto Workspace", "|", "Check for Updates…", "Open Permissions", "|",
                         "Quit Velto Completely", "Sign Out", "|", "Ctrl + Shift + Y to Start!"}));
  signOut();
  EXPECT_FALSE(texts().contains(QStringLiteral("Sign Out")));
  EXPECT_TRUE(texts().contains(QStringLiteral("Check for Updates…")));

  // The key itself may be "+".
  const std::pair<HotKey, QString> lines[] = {
      {{Qt::Key_F2, Qt::AltModifier}, QStringLiteral("Alt + F2 to Start!")},
      {{Qt::Key_Plus, Qt::ControlModifier | Qt::AltModifier},
       QStringLiteral("Ctrl + Alt + + to Start!")},
      {{Qt::Key_Minus, Qt::ControlModifier}, QStringLiteral("Ctrl + - to Start!")},
  };
  for (const auto& [shortcut, line] : lines)
    EXPECT_EQ(AppMenu::startLine(shortcut), line);
}

// A menu bar comes on top of the routes' sizes: the content keeps all of its own.
TEST_F(ShellTest, AMenuBarIsAddedToTheSizesOfTheContent) {
  standIn.setOnboardingCompleted(StandIn::kTestUserId, true);
  MainWindow window(*account, *onboarding, namedViews());
  auto* bar = new QMenuBar;
  bar->addMenu(QStringLiteral("Velto"));
  window.setMenuBar(bar);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const int barHeight = bar->sizeHint().height();
  ASSERT_GT(barHeight, 0);
  EXPECT_EQ(window.content()->size(), QSize(780, 640));
  EXPECT_EQ(window.size(), QSize(780, 640 + barHeight));

  signIn(StandIn::kTestUserId);
  ASSERT_TRUE(settlesOn(window, MainRoute::workspace));
  // The offscreen screen is 800 wide: the frame's width comes off the workspace's least width.
  const int frame = window.frameGeometry().width() - window.width();
  EXPECT_EQ(window.minimumSize(), QSize(800 - frame, 400 + barHeight));
  window.resize(window.minimumSize());
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.size() == window.minimumSize(); }, 5000))
      << window.size().width() << "x" << window.size().height();
}

// On a screen whose work area is smaller than a view, the window keeps inside it, frame and all,
// and the view keeps its size and scrolls; the workspace's least size gives way too.
TEST_F(ShellTest, OnAScreenSmallerThanAViewTheWindowKeepsInsideAndTheViewScrolls) {
  standIn.setOnboardingCompleted(StandIn::kTestUserId, true);
  MainWindow::Views views = namedViews();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  views.signIn = [&] {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("sign-in"));
    view->setMinimumSize(780, area.height() + 200);
    return view;
  };
  MainWindow window(*account, *onboarding, std::move(views));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(window.frameGeometry()); }, 5000))
      << "the window reaches past the work area";
  EXPECT_EQ(window.content()->size(), QSize(780, area.height() + 200));
  auto* scroll = window.findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_GE(scroll->verticalScrollBar()->maximum(), 200) << "the view's foot can be scrolled to";
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 0) << "the view opens at its top";
  EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "the window makes room for the bar";

  signIn(StandIn::kTestUserId);
  ASSERT_TRUE(settlesOn(window, MainRoute::workspace));
  window.resize(window.minimumSize());
  EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(window.frameGeometry()); }, 5000))
      << "the workspace's least size keeps the window past the work area";
}

// The sign-in view inside the window opens with no button focused: Space opens nothing, the
// first Tab reaches "Sign up".
TEST_F(ShellTest, TheSignInViewOpensWithNoButtonFocused) {
  HostedSignInPages pages(QUrl(test::toQ(standIn.baseUrl())), browser);
  MainWindow::Views views{.signIn = [&] { return new shell::MainWindowView(*account, pages); }};
  MainWindow window(*account, *onboarding, views);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QWidget* focused = QApplication::focusWidget();
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(qobject_cast<ui::Button*>(focused), nullptr) << focused->objectName().toStdString();
  QTest::keyClick(focused, Qt::Key_Space);

  QTest::keyClick(focused, Qt::Key_Tab);
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("signUpButton"));
  // Space on the button opens its page: the one page asked for, so the first Space opened none.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !browser.requestedUrls().isEmpty(); }, 5000));
  test::runQueued();
  EXPECT_EQ(browser.requestedUrls().size(), 1);
}

// A returning user (a session stored by an earlier run, onboarding done): the window made at
// once, as a plain start makes it, waits on the loading view and goes straight to the workspace.
class ReturningUserTest : public ShellTest {
 protected:
  void SetUp() override {
    storeSession(StandIn::kTestUserId);
    standIn.setOnboardingCompleted(StandIn::kTestUserId, true);
    launchAccount();
    onboarding = std::make_unique<OnboardingManager>(*backend, *account);
  }
};

TEST_F(ReturningUserTest, GoesStraightToTheRouteThatApplies) {
  MainWindow window(*account, *onboarding, namedViews());
  QList<MainRoute> routes{window.route()};
  QObject::connect(&window, &MainWindow::routeChanged,
                   [&routes](MainRoute route) { routes.append(route); });
  ASSERT_TRUE(settlesOn(window, MainRoute::workspace));
  waitUntilRestored();
  // Nothing more to come: the account is restored and onboarding's answer is in.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !onboarding->isLoading(); }, 10000));
  test::runQueued();
  EXPECT_EQ(routes, (QList<MainRoute>{MainRoute::loading, MainRoute::workspace}));
  for (const QPointer<QWidget>& view : made) {
    if (view) {
      EXPECT_EQ(view->objectName(), QStringLiteral("workspace"));
    }
  }
  EXPECT_EQ(made.size(), 1) << "no other route's view was made";
}

// Without a tray host (the offscreen platform has none) the menu is the main window's menu bar.
TEST(VeltoApp, WithoutATrayTheMenuBecomesTheMainWindowsMenuBar) {
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  test::SimulatedProgram sim;
  for (const bool background : {false, true}) {
    VeltoApp& velto =
        sim.start({.background = background}, {.trayWait = std::chrono::milliseconds(300)}).app();
    QWidget* window = velto.window(QStringLiteral("main-window"));
    if (background) {
      EXPECT_EQ(window, nullptr) << "a background start waits for a tray first";
      ASSERT_TRUE(
          QTest::qWaitFor([&] { return velto.window(QStringLiteral("main-window")); }, 5000));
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
    // The sign-in view keeps its whole size below the bar.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(qobject_cast<MainWindow*>(window)->content()->size(), QSize(780, 640));
    EXPECT_EQ(window->size(), QSize(780, 640 + bar->height()));

    velto.open(QStringLiteral("permissions-manager"));
    QWidget* permissions = velto.window(QStringLiteral("permissions-manager"));
    ASSERT_NE(permissions, nullptr);
    EXPECT_EQ(permissions->windowTitle(), QStringLiteral("Permissions"));
    // The window is the size of its view: no band of the window's colour down its sides.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(permissions));
    const QWidget* permissionsView = qobject_cast<QScrollArea*>(permissions)->widget();
    EXPECT_EQ(permissions->size(), permissionsView->size());
    EXPECT_EQ(permissionsView->pos(), QPoint(0, 0));
    velto.open(QStringLiteral("permissions-manager"));
    EXPECT_EQ(velto.window(QStringLiteral("permissions-manager")), permissions)
        << "a second open brings the same window forward";
  }
}

// The program over simulated ports, started by the login item, with this shortcut.
struct SimulatedApp : test::SimulatedProgram {
  explicit SimulatedApp(const QString& shortcut) {
    test::writeSetting(settingsFile(), Settings::kToggleVeltoHotkey, shortcut);
  }
  VeltoApp& start(const QString& hotKeyOption = {}) {
    return SimulatedProgram::start({.background = true}, {.hotKeyOption = hotKeyOption}).app();
  }
};

// The mean lightness of a picture's pixels, 0 to 255: below the middle reads as dark.
int meanLightness(const QImage& picture) {
  qint64 sum = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x)
      sum += picture.pixelColor(x, y).lightness();
  }
  const qint64 count = qint64(picture.width()) * picture.height();
  return count ? int(sum / count) : -1;
}

QMessageBox* shortcutNotice() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() == QStringLiteral("shortcut-unavailable") && window->isVisible())
      return qobject_cast<QMessageBox*>(window);
  }
  return nullptr;
}

// A shortcut that cannot be taken is told: a notice, and the menu's line says why instead of
// naming a shortcut that does nothing. Nothing stands in for it. The notice says how to choose
// another: the setting in the settings file, or, for the demo, whose settings file is written
// anew for every run, the option of the script that starts it.
TEST(VeltoApp, AShortcutThatCannotBeTakenIsToldInANoticeAndTheMenu) {
  struct Case {
    QString setting;
    HotKeyError::Kind refusal;
    QString reason;
    QString hotKeyOption;
  };
  const Case cases[] = {
      {QStringLiteral("Ctrl+Shift+F35"), HotKeyError::Kind::noKey,
       QStringLiteral("The keyboard has no key for Ctrl+Shift+F35")},
      {QStringLiteral("Ctrl+Shift+Y"), HotKeyError::Kind::inUse,
       QStringLiteral("Ctrl+Shift+Y is in use by another application")},
      {QStringLiteral("Ctrl+Shift+Y"), HotKeyError::Kind::inUse,
       QStringLiteral("Ctrl+Shift+Y is in use by another application"),
       QStringLiteral("scripts/run-demo --hot-key")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.toStdString() + " " + c.hotKeyOption.toStdString());
    SimulatedApp app(c.setting);
    app.hotKeys.refusal = c.refusal;
    VeltoApp& velto = app.start(c.hotKeyOption);
    app.services().delegate().applicationDidFinishLaunching(nullptr, QString());
    EXPECT_FALSE(app.hotKeys.registered);

    QAction* line = velto.menu().actions().last();
    EXPECT_EQ(line->text(), QStringLiteral("Shortcut unavailable: ") + c.reason);
    EXPECT_FALSE(line->isEnabled());
    QMessageBox* notice = shortcutNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), QStringLiteral("The shortcut that starts Velto is unavailable."));
    EXPECT_TRUE(notice->informativeText().startsWith(c.reason + u'.'));
    const QString told = notice->informativeText();
    if (c.hotKeyOption.isEmpty()) {
      EXPECT_TRUE(told.contains(u"the setting hotkeys/toggleVelto in "_s +
                                app.services().settings().filePath()))
          << told.toStdString();
    } else {
      EXPECT_TRUE(told.contains(u"starting Velto again with scripts/run-demo --hot-key=KEYS"_s))
          << told.toStdString();
      EXPECT_FALSE(told.contains(app.services().settings().filePath())) << told.toStdString();
      EXPECT_FALSE(told.contains(u"hotkeys/toggleVelto"_s)) << told.toStdString();
      for (const Appearance look : {Appearance::light, Appearance::dark}) {
        ui::Palette::setCurrent(look);
        EXPECT_TRUE(test::saveArtifact(
            notice->grab().toImage(),
            u"shortcut-unavailable-demo-"_s + (look == Appearance::dark ? u"dark"_s : u"light"_s)));
      }
      ui::Palette::setCurrent(Appearance::light);
    }
    EXPECT_FALSE(notice->isModal());
    if (c.refusal == HotKeyError::Kind::noKey) {
      // The notice and the tray's menu are drawn in the appearance, as every window of Velto.
      QMenu& menu = velto.menu();
      menu.popup(QPoint(0, 0));
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
      for (const Appearance look : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(look == Appearance::dark ? "dark" : "light");
        ui::Palette::setCurrent(look);
        const QString shade = look == Appearance::dark ? u"dark"_s : u"light"_s;
        for (QWidget* window : {static_cast<QWidget*>(notice), static_cast<QWidget*>(&menu)}) {
          const QImage picture = window->grab().toImage();
          EXPECT_EQ(meanLightness(picture) < 128, look == Appearance::dark)
              << window->objectName().toStdString() << " " << meanLightness(picture);
        }
        EXPECT_TRUE(
            test::saveArtifact(notice->grab().toImage(), u"shortcut-unavailable-"_s + shade));
        EXPECT_TRUE(test::saveArtifact(menu.grab().toImage(), u"tray-menu-"_s + shade));
      }
      ui::Palette::setCurrent(Appearance::light);
      menu.hide();
    }
    notice->close();
    test::runQueued();
  }
}

// A setting that is no usable shortcut becomes Ctrl+Shift+Y, said once although the menu and
// the launch both ask for it.
TEST(VeltoApp, AnUnusableSettingFallsBackOnceWithOneWarning) {
  SimulatedApp app(QStringLiteral("Shift+Y"));
  Log::Capture log;
  VeltoApp& velto = app.start();
  app.services().delegate().applicationDidFinishLaunching(nullptr, QString());
  EXPECT_EQ(app.hotKeys.registered, HotKey::defaultToggle());
  const Log::Line warning =
      app_log::shortcutFallback(QStringLiteral("Shift+Y"), QStringLiteral("hotkeys/toggleVelto"),
                                QStringLiteral("Ctrl+Shift+Y"));
  EXPECT_EQ(log.entries().count(warning), 1);
  EXPECT_EQ(velto.menu().actions().last()->text(), QStringLiteral("Ctrl + Shift + Y to Start!"));
  EXPECT_EQ(shortcutNotice(), nullptr);
}

}  // namespace
}  // namespace velto
