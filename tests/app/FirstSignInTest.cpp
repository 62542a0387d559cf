// The program as `main` builds it (over a simulated desktop) against the stand-in, signed in for
// the first time: the windows of the sign-in and the onboarding are the size of their views, and
// a desktop with no keyring tells the user that the sign-in lasts for this run only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLayout>
#include <QMessageBox>
#include <QTest>
#include <optional>

#include "Artifacts.h"
#include "SimulatedProgram.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "app/MainWindow.h"
#include "core/Log.h"
#include "platform/x11/KeychainSecretStore.h"
#include "platform/x11/LogLines.h"
#include "shell/MainWindowView.h"
#include "shell/OnboardingView.h"
#include "ui/Button.h"
#include "ui/Palette.h"

namespace velto {
namespace {

using standin::StandIn;
using namespace Qt::StringLiterals;

class FirstSignInTest : public testing::Test {
 protected:
  void SetUp() override {
    sim.useStandIn(standIn);
    standIn.setOnboardingCompleted(StandIn::kTestUserId, false);
  }

  void TearDown() override {
    sim.program.reset();
    test::runQueued();  // the account's lookups, cancelled, end before the stand-in goes
    if (sessionBus) qputenv("DBUS_SESSION_BUS_ADDRESS", *sessionBus);
  }

  MainWindow* mainWindow() const {
    return qobject_cast<MainWindow*>(sim.program->app().window(u"main-window"_s));
  }

  bool settlesOn(MainRoute route) {
    return QTest::qWaitFor([&] { return mainWindow() && mainWindow()->route() == route; }, 15000);
  }

  // The sign-in the user starts in the view, and the link the hosted page answers with.
  void signIn() {
    auto* button = mainWindow()->findChild<ui::Button*>(u"signInButton"_s);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    const auto minted = standIn.mintSession(StandIn::kTestUserId);
    sim.services().delegate().handleURLEvent(
        u"rizoder://auth#access_token=%1&refresh_token=%2"_s.arg(
            QString::fromStdString(minted.accessToken),
            QString::fromStdString(minted.refreshToken)));
  }

  static void saveLightAndDark(QWidget* window, const QString& name) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
      ui::Palette::setCurrent(appearance);
      QApplication::processEvents();
      EXPECT_TRUE(
          test::saveArtifact(window->grab().toImage(),
                             name + (appearance == Appearance::light ? u"-light"_s : u"-dark"_s)));
    }
    ui::Palette::setCurrent(Appearance::light);
  }

  StandIn standIn;
  std::optional<KeychainSecretStore> keyring;
  std::optional<QByteArray> sessionBus;  // as it was before the test took it away
  test::SimulatedProgram sim;
  Log::Capture log;
};

// A view drawn for one size fills its window, whatever its parts would ask for: no band of the
// window's own colour down its sides (a menu bar, where there is no tray, comes on top).
TEST_F(FirstSignInTest, TheSignInAndOnboardingWindowsAreTheSizeOfTheirViews) {
  sim.start();
  const auto expectFitted = [&](QSize view, const QString& picture) {
    MainWindow* window = mainWindow();
    QApplication::processEvents();
    const QWidget* bar = window->layout()->menuBar();
    const int barHeight = bar ? bar->height() : 0;
    EXPECT_EQ(window->width(), view.width());
    EXPECT_EQ(window->height(), view.height() + barHeight);
    const QRect content(window->content()->mapTo(window, QPoint()), window->content()->size());
    EXPECT_EQ(content.x(), 0) << "a band down the left";
    EXPECT_EQ(content.width(), view.width());
    EXPECT_EQ(content.bottom(), window->height() - 1);
    saveLightAndDark(window, picture);
  };
  ASSERT_TRUE(settlesOn(MainRoute::signIn));
  mainWindow()->show();
  {
    SCOPED_TRACE("sign-in");
    expectFitted(shell::MainWindowView::kSize, u"first-sign-in-window"_s);
  }

  signIn();
  ASSERT_TRUE(settlesOn(MainRoute::onboarding)) << log.lines().join(u'\n').toStdString();
  SCOPED_TRACE("onboarding");
  expectFitted(shell::OnboardingView::kSize, u"first-sign-in-onboarding-window"_s);
}

// No session bus, so no Secret Service: the sign-in goes on for this run, and the window tells the
// user so in the notice it gives a keyring that refuses the session, with the reason.
TEST_F(FirstSignInTest, WithNoKeyringTheSignInIsToldToLastThisRunOnly) {
  // (The bus connections of Qt and GLib are made once a process: CTest runs each case in one.)
  sessionBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("DBUS_SESSION_BUS_ADDRESS",
          QFile::encodeName(u"unix:path="_s + sim.folder.filePath(u"no-bus"_s)));
  sim.keyring = &keyring.emplace(u"velto-test"_s);
  sim.start();
  ASSERT_TRUE(settlesOn(MainRoute::signIn));
  mainWindow()->show();

  signIn();
  ASSERT_TRUE(settlesOn(MainRoute::onboarding)) << log.lines().join(u'\n').toStdString();
  EXPECT_TRUE(sim.services().account().isAuthenticated());
  EXPECT_TRUE(log.lines().contains(x11_log::sessionKeptInMemory()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return mainWindow()->sessionNotice() != nullptr; }, 10000))
      << "the user is not told";
  auto* notice = qobject_cast<QMessageBox*>(mainWindow()->sessionNotice());
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_EQ(notice->windowTitle(), u"Sign-in not remembered"_s);
  EXPECT_TRUE(notice->text().contains(u"signed in for this run only"_s));
  EXPECT_EQ(notice->detailedText(), u"No secret service available"_s);
  saveLightAndDark(notice, u"first-sign-in-no-keyring-notice"_s);
  notice->close();
}

}  // namespace
}  // namespace velto
