// The program as `main` builds it (over a simulated desktop) against a stand-in that
// was restarted with new signing keys: wherever the first refused request comes from, the
// session ends once, its stored copy goes, and the main window shows at the sign-in saying so
// (without taking the keys: the user may be typing elsewhere).
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "Artifacts.h"
#include "SimulatedProgram.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "core/NotificationNames.h"
#include "shell/MainWindowView.h"
#include "ui/Palette.h"

namespace velto {
namespace {

using standin::StandIn;

enum class Trigger { startUp, onboardingNext, prompt, workspace };

class SessionEndTest : public testing::TestWithParam<Trigger> {
 protected:
  void SetUp() override {
    sim.useStandIn(*standIn);
    // Only the workspace case marks onboarding as done, so the other cases settle on the
    // onboarding route.
    standIn->setOnboardingCompleted(StandIn::kTestUserId, GetParam() == Trigger::workspace);
    sim.storeSession(*standIn, StandIn::kTestUserId, QStringLiteral("test@velto.invalid"));
  }

  void TearDown() override {
    sim.program.reset();
    test::runQueued();  // the account's lookups, cancelled, end before the stand-in goes
  }

  // The service restarted on the same address with new signing keys.
  void restartStandIn() {
    // The port and the anon key are kept, so the program's configured address and key still fit;
    // only the signing keys change.
    const int port = standIn->port();
    const std::string anonKey = standIn->anonKey();
    standIn.reset();
    standIn = std::make_unique<StandIn>(StandIn::Options{.port = port, .anonKey = anonKey});
    standIn->setOnboardingCompleted(StandIn::kTestUserId, GetParam() == Trigger::workspace);
  }

  void start() {
    sim.start();
    // The spy is made after sim.start, on the started program's account, so it counts every
    // sessionEnded from then on.
    ended =
        std::make_unique<QSignalSpy>(&services().account(), &AuthenticationManager::sessionEnded);
  }

  AppServices& services() { return sim.services(); }

  MainWindow* mainWindow() const {
    return qobject_cast<MainWindow*>(sim.program->app().window(QStringLiteral("main-window")));
  }

  bool settlesOn(MainRoute route) {
    return QTest::qWaitFor([&] { return mainWindow() && mainWindow()->route() == route; }, 15000);
  }

  std::unique_ptr<StandIn> standIn = std::make_unique<StandIn>();
  test::SimulatedProgram sim;
  Log::Capture log;
  std::unique_ptr<QSignalSpy> ended;
};

TEST_P(SessionEndTest, ARefusedSessionEndsOnceAndTheSignInComesForwardSayingSo) {
  const Trigger trigger = GetParam();
  // For startUp the restart comes before start, so the first request the program makes is already
  // refused.
  if (trigger == Trigger::startUp) restartStandIn();
  start();
  if (trigger != Trigger::startUp) {
    ASSERT_TRUE(
        settlesOn(trigger == Trigger::workspace ? MainRoute::workspace : MainRoute::onboarding));
    restartStandIn();
  }
  switch (trigger) {
    case Trigger::startUp:
      break;  // the onboarding status, loaded at the start
    case Trigger::onboardingNext: {
      auto* next = mainWindow()->findChild<QWidget*>(QStringLiteral("nextButton"));
      ASSERT_NE(next, nullptr);
      ASSERT_TRUE(next->isEnabled());
      QTest::mouseClick(next, Qt::LeftButton);
      break;
    }
    case Trigger::prompt: {
      services().notifications().post(notification::kShowFloatingWindow);
      // Waits up to 10 s until the prompt window has a chat view model and is not showing, before
      // a message is sent through it.
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            return services().promptWindow().chatViewModel() &&
                   !services().promptWindow().isShowing();
          },
          10000));
      auto session = services().promptWindow().chatViewModel();
      session->sendMessage(Prompt{.text = QStringLiteral("fix it")});
      break;
    }
    case Trigger::workspace: {
      // What the page's first call does: the library's folders.
      auto loaded = services().library().loadFolders();
      (void)test::await(std::move(loaded));
      break;
    }
  }

  // Waits up to 15 s for the first sessionEnded, printing the captured log if it never comes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ended->isEmpty(); }, 15000))
      << log.lines().join(u'\n').toStdString();
  ASSERT_TRUE(settlesOn(MainRoute::signIn));
  // Exactly one end, however many requests the trigger sent and had refused.
  EXPECT_EQ(ended->size(), 1);
  EXPECT_TRUE(sim.secrets.contents().value(QStringLiteral("session")).isEmpty())
      << "the stored session is removed";
  MainWindow* window = mainWindow();
  EXPECT_TRUE(window->isVisible());
  auto* note = window->findChild<QLabel*>(QStringLiteral("sessionEndedText"));
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->text(), shell::MainWindowView::kSessionEndedText);
  EXPECT_EQ(services().promptWindow().window(), nullptr) << "no prompt window is left waiting";

  // Only the startUp case saves pictures, one in each appearance.
  if (trigger == Trigger::startUp) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
      ui::Palette::setCurrent(appearance);
      QApplication::processEvents();
      EXPECT_TRUE(test::saveArtifact(
          window->grab().toImage(),
          QStringLiteral("session-ended-sign-in-%1")
              .arg(QLatin1String(appearance == Appearance::light ? "light" : "dark"))));
    }
    // Light is set again after the pictures, so it is the appearance left in place.
    ui::Palette::setCurrent(Appearance::light);
  }
}

// The name generator gives each instance a readable suffix, for example
// From/SessionEndTest.ARefusedSessionEndsOnceAndTheSignInComesForwardSayingSo/StartUp.
INSTANTIATE_TEST_SUITE_P(From, SessionEndTest,
                         testing::Values(Trigger::startUp, Trigger::onboardingNext, Trigger::prompt,
                                         Trigger::workspace),
                         [](const testing::TestParamInfo<Trigger>& info) {
                           switch (info.param) {
                             case Trigger::startUp:
                               return "StartUp";
                             case Trigger::onboardingNext:
                               return "OnboardingNext";
                             case Trigger::prompt:
                               return "Prompt";
                             case Trigger::workspace:
                               return "Workspace";
                           }
                           return "";
                         });

}  // namespace
}  // namespace velto
