// The program as `main` builds it (over a simulated desktop) against the stand-in, at the sign-in:
// a sign-in that does not go through is told where the user looks for it. A link the service
// refuses, a key it refuses, a browser that ends at once and a wait that runs out are told in the
// sign-in view, which offers the page's address to open by hand; a link that comes with no
// sign-in waiting is told in a notice and not used.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include "Artifacts.h"
#include "Contrast.h"
#include "SimulatedProgram.h"
#include "StandIn.h"
#include "TestSupport.h"
#include "app/MainWindow.h"
#include "core/Log.h"
#include "shell/MainWindowView.h"
#include "shell/Surface.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Palette.h"

namespace velto {
namespace {

using shell::MainWindowView;
using standin::StandIn;
using namespace Qt::StringLiterals;

QString toQ(const std::string& text) {
  return QString::fromStdString(text);
}

// What Chromium writes before it ends when it is started as root with its sandbox on.
const QString kRootRefusal =
    u"Running as root without --no-sandbox is not supported. See https://crbug.com/638180."_s;

class SignInTroubleTest : public testing::Test {
 protected:
  void SetUp() override { sim.useStandIn(standIn); }

  void TearDown() override {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (qobject_cast<QMessageBox*>(window)) window->close();
    }
    sim.program.reset();
    test::runQueued();  // the account's lookups, cancelled, end before the stand-in goes
  }

  void start(Program::Options options = {}) { sim.start({}, std::move(options)); }

  MainWindow* mainWindow() const {
    return qobject_cast<MainWindow*>(sim.program->app().window(u"main-window"_s));
  }

  bool settlesOn(MainRoute route) {
    return QTest::qWaitFor([&] { return mainWindow() && mainWindow()->route() == route; }, 15000);
  }

  template <class Widget = ui::Label>
  Widget* find(const QString& name) const {
    return mainWindow() ? mainWindow()->findChild<Widget*>(name) : nullptr;
  }

  // The text of a line of the sign-in view while it shows; nothing while it is hidden.
  std::optional<QString> shown(const QString& name) const {
    auto* label = find(name);
    if (!label || !label->isVisible()) return std::nullopt;
    return label->text();
  }

  bool shows(const QString& name, const QString& text) {
    return QTest::qWaitFor([&] { return shown(name) == text; }, 15000);
  }

  void click(const QString& button) {
    auto* face = find<ui::Button>(button);
    ASSERT_NE(face, nullptr) << button.toStdString();
    QTest::mouseClick(face, Qt::LeftButton);
  }

  // The address the view offers to open by hand, while it offers one.
  QString offeredAddress() const {
    auto* address = find<QLineEdit>(u"signInAddress"_s);
    return address && address->isVisible() ? address->text() : QString();
  }

  // The callback link the hosted page answers with once the user signs in there.
  QString callbackLink(StandIn& service) {
    const auto minted = service.mintSession(StandIn::kTestUserId);
    return u"rizoder://auth#access_token=%1&refresh_token=%2"_s.arg(toQ(minted.accessToken),
                                                                    toQ(minted.refreshToken));
  }

  void handOver(const QString& link) { sim.services().delegate().handleURLEvent(link); }

  QMessageBox* notice() const {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() == u"sign-in-link-ignored"_s && window->isVisible()) {
        return qobject_cast<QMessageBox*>(window);
      }
    }
    return nullptr;
  }

  // Every line the sign-in view shows on its panel (not the buttons' captions) reads on it
  // (WCAG AA, 4.5:1).
  void expectLinesReadable(Appearance appearance) const {
    auto* panel = find<shell::Surface>(u"signInPanel"_s);
    ASSERT_NE(panel, nullptr);
    for (const ui::Label* line : panel->findChildren<ui::Label*>()) {
      bool caption = false;
      for (const QWidget* up = line; up != panel; up = up->parentWidget())
        caption = caption || qobject_cast<const ui::Button*>(up);
      if (caption || !line->isVisible()) continue;
      EXPECT_GE(test::contrast(line->color(), panel->fillColor()), 4.5)
          << line->objectName().toStdString() << ": " << line->color().name().toStdString()
          << " on " << panel->fillColor().name().toStdString() << ", "
          << (appearance == Appearance::light ? "light" : "dark");
    }
  }

  // Saves the pictures; of the sign-in view, checks its lines in both appearances too.
  void savePictures(const QString& name, QWidget* window = nullptr) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
      ui::Palette::setCurrent(appearance);
      QApplication::processEvents();
      if (!window) expectLinesReadable(appearance);
      EXPECT_TRUE(test::saveArtifact(
          (window ? window : mainWindow())->grab().toImage(),
          u"%1-%2"_s.arg(name, appearance == Appearance::light ? u"light"_s : u"dark"_s)));
    }
    ui::Palette::setCurrent(Appearance::light);
  }

  QString site() const { return toQ(standIn.baseUrl()); }

  StandIn standIn;
  test::SimulatedProgram sim;
  Log::Capture log;
};

// A link whose tokens the service does not take (unreadable, or signed by another service) is
// told in the view, which asks for another try; the next try starts without the old news.
TEST_F(SignInTroubleTest, ALinkTheServiceRefusesIsToldInTheSignInView) {
  StandIn another;
  const std::vector<std::pair<const char*, QString>> links{
      {"unreadable", u"rizoder://auth#access_token=forged&refresh_token=x"_s},
      {"another service's", callbackLink(another)},
  };
  start();
  ASSERT_TRUE(settlesOn(MainRoute::signIn));
  EXPECT_EQ(find(u"excitedText"_s)->text(), u"We're excited to write with you"_s);
  bool pictured = false;
  for (const auto& [what, link] : links) {
    SCOPED_TRACE(what);
    click(u"signInButton"_s);
    ASSERT_TRUE(shows(u"signInAttemptText"_s, MainWindowView::kWaitingText));
    EXPECT_EQ(offeredAddress(), site() + u"/login"_s);
    EXPECT_EQ(shown(u"signInFailedText"_s), std::nullopt) << "a new try clears the old news";
    if (!pictured) savePictures(u"sign-in-waiting"_s);

    handOver(link);
    ASSERT_TRUE(shows(u"signInFailedText"_s, MainWindowView::kLinkInvalidText))
        << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(shown(u"signInAttemptText"_s), std::nullopt) << "the link came back";
    EXPECT_TRUE(offeredAddress().isEmpty());
    EXPECT_FALSE(sim.services().account().isAuthenticated());
    EXPECT_EQ(mainWindow()->route(), MainRoute::signIn);
    if (!std::exchange(pictured, true)) savePictures(u"sign-in-link-invalid"_s);
  }
}

// Velto set up with a key the service does not know: the session that ends for it, and a sign-in
// that fails for it, say to check the settings, not to sign in again (which cannot help).
TEST_F(SignInTroubleTest, ARefusedKeyIsToldAsTheSettingsToCheck) {
  sim.useServices(site(), u"not-the-project-key"_s, toQ(standIn.apiBaseUrl()));
  sim.storeSession(standIn, StandIn::kTestUserId, u"test@velto.invalid"_s, -std::chrono::hours(1));
  const QString told = MainWindowView::kKeyRefusedText.arg(sim.settingsFile());
  start();
  ASSERT_TRUE(settlesOn(MainRoute::signIn));
  ASSERT_TRUE(shows(u"signInFailedText"_s, told)) << log.lines().join(u'\n').toStdString();
  EXPECT_TRUE(sim.services().account().hasSessionEnded());
  EXPECT_EQ(shown(u"sessionEndedText"_s), std::nullopt);
  savePictures(u"sign-in-key-refused"_s);

  click(u"signInButton"_s);
  EXPECT_EQ(shown(u"signInFailedText"_s), std::nullopt);
  handOver(callbackLink(standIn));
  ASSERT_TRUE(shows(u"signInFailedText"_s, told)) << log.lines().join(u'\n').toStdString();
  EXPECT_FALSE(sim.services().account().isAuthenticated());
}

// A browser that ends at once (Chromium as root) is told with its words, and the page's address
// is offered: copied and opened by hand, the page's link signs the user in.
TEST_F(SignInTroubleTest, ABrowserThatEndsAtOnceIsToldAndTheAddressOpensByHand) {
  sim.browser.setBrowserFailing(kRootRefusal);
  start();
  ASSERT_TRUE(settlesOn(MainRoute::signIn));
  const QPoint signInAt = find<ui::Button>(u"signInButton"_s)->mapTo(mainWindow(), QPoint());
  click(u"signUpButton"_s);
  ASSERT_TRUE(shows(u"signInAttemptText"_s, MainWindowView::kBrowserFailedText.arg(kRootRefusal)));
  EXPECT_EQ(offeredAddress(), site() + u"/signup"_s);
  EXPECT_EQ(find<ui::Button>(u"signInButton"_s)->mapTo(mainWindow(), QPoint()), signInAt)
      << "the buttons stay where they were";
  savePictures(u"sign-in-browser-failed"_s);

  QApplication::clipboard()->clear();
  click(u"copyAddressButton"_s);
  EXPECT_EQ(QApplication::clipboard()->text(), site() + u"/signup"_s);

  handOver(callbackLink(standIn));
  EXPECT_TRUE(settlesOn(MainRoute::onboarding)) << log.lines().join(u'\n').toStdString();
  EXPECT_TRUE(sim.services().account().isAuthenticated());
}

// No link within the wait: the view says so and asks for another try; a link that comes after is
// told in a notice and not used. Nor is one that comes while the user is signed in.
TEST_F(SignInTroubleTest, ALinkWithNoSignInWaitingIsToldInANoticeAndNotUsed) {
  start({.signInWait = std::chrono::milliseconds(300)});
  ASSERT_TRUE(settlesOn(MainRoute::signIn));
  click(u"signInButton"_s);
  ASSERT_TRUE(shows(u"signInAttemptText"_s, MainWindowView::kNoLinkText.arg(u"1 minute"_s)));
  EXPECT_TRUE(offeredAddress().isEmpty()) << "the page's link would not be taken now";
  savePictures(u"sign-in-no-link"_s);

  handOver(callbackLink(standIn));
  ASSERT_TRUE(QTest::qWaitFor([&] { return notice() != nullptr; }, 10000));
  EXPECT_TRUE(notice()->informativeText().contains(u"No sign-in from Velto was waiting"_s))
      << notice()->informativeText().toStdString();
  savePictures(u"sign-in-link-ignored-notice"_s, notice());
  test::runQueued();
  EXPECT_FALSE(sim.services().account().isAuthenticated());
  EXPECT_TRUE(shown(u"signInAttemptText"_s).has_value());
  notice()->close();

  // Signed in: a link for the same user changes nothing and is told.
  standIn.setOnboardingCompleted(StandIn::kTestUserId, true);
  const AuthSession stored =
      sim.storeSession(standIn, StandIn::kTestUserId, u"test@velto.invalid"_s);
  start();
  ASSERT_TRUE(settlesOn(MainRoute::workspace));
  handOver(callbackLink(standIn));
  ASSERT_TRUE(QTest::qWaitFor([&] { return notice() != nullptr; }, 10000));
  EXPECT_TRUE(notice()->informativeText().contains(u"You are already signed in"_s))
      << notice()->informativeText().toStdString();
  test::runQueued();
  EXPECT_TRUE(sim.secrets.contents().value(u"session"_s).contains(stored.accessToken))
      << "the session is the one that was there";
}

}  // namespace
}  // namespace velto
