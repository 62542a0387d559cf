#include <QUrlQuery>

#include "ShellFixture.h"
#include "service/LogLines.h"
#include "shell/MainWindowView.h"
#include "shell/Surface.h"
#include "ui/Button.h"
#include "ui/ImageAssets.h"
#include "ui/Label.h"

namespace velto::shell {
namespace {

using namespace Qt::StringLiterals;

class MainWindowViewTest : public test::ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    launch();
    view = std::make_unique<MainWindowView>(*account, *signInPages);
  }

  void TearDown() override {
    view.reset();
    ShellFixture::TearDown();
  }

  ui::Button* button(const char* name) const {
    auto* found = view->findChild<ui::Button*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  QString site() const { return test::toQ(standIn.baseUrl()); }

  // The Google sign-in the button started opened its authorize page; its callback is refused
  // here, so the flow ends as a cancelled sign-in in the browser would.
  void endGoogleSignIn(qsizetype opened) {
    ASSERT_EQ(browser.requestedUrls().size(), opened);
    const QUrl authorize = browser.requestedUrls().last();
    EXPECT_EQ(authorize.path(), u"/auth/v1/authorize"_s);
    EXPECT_EQ(QUrlQuery(authorize).queryItemValue(u"provider"_s), u"google"_s);
    ASSERT_TRUE(account->supabaseClient()->handleCallback(
        QUrl(u"rizoder://auth?error=access_denied&error_description=Cancelled"_s)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return log.contains(service_log::googleSignInFailed(u"Cancelled"_s)); }, 10000));
  }

  std::unique_ptr<MainWindowView> view;
};

TEST_F(MainWindowViewTest, IsTwoPanelsOf390WithThreeButtonsOf294By36) {
  view->show();
  EXPECT_EQ(view->size(), MainWindowView::kSize);
  EXPECT_EQ(view->findChild<QWidget*>(u"welcomePanel"_s)->geometry(), QRect(0, 0, 390, 640));
  EXPECT_EQ(view->findChild<QWidget*>(u"signInPanel"_s)->geometry(), QRect(390, 0, 390, 640));
  int previousBottom = 0;
  for (const char* name : {"signUpButton", "signInButton", "googleButton"}) {
    ui::Button* face = button(name);
    EXPECT_EQ(face->size(), QSize(294, 36)) << name;
    const QRect inWindow(face->mapTo(view.get(), QPoint()), face->size());
    EXPECT_EQ(inWindow.left(), 390 + (390 - 294) / 2) << name << " is centred in its panel";
    EXPECT_GE(inWindow.top(), previousBottom + 12) << name;
    previousBottom = inWindow.bottom();
  }
  EXPECT_EQ(view->findChild<QWidget*>(u"logo"_s)->size(), QSize(223, 80));
  const QWidget* welcome = view->findChild<QWidget*>(u"welcomeText"_s);
  EXPECT_EQ(welcome->mapTo(view.get(), QPoint()).x(), 48);
  EXPECT_EQ(view->findChild<Surface*>(u"divider"_s)->width(), 294 - 2 * 24);
  EXPECT_EQ(button("googleButton")->parts().picture, u"GoogleImage"_s);
}

// Each face takes a click anywhere on it, not only on its text: a press near a corner opens the
// hosted page or starts the Google sign-in, and the button stays ready afterwards.
TEST_F(MainWindowViewTest, AClickAnywhereOnAFaceActs) {
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  const QPoint corners[] = {{4, 4}, {290, 32}};
  for (const QPoint corner : corners) {
    SCOPED_TRACE(corner.x());
    QTest::mouseClick(button("signUpButton"), Qt::LeftButton, {}, corner);
    ASSERT_FALSE(browser.requestedUrls().isEmpty());
    EXPECT_EQ(browser.requestedUrls().last(), QUrl(site() + u"/signup"_s));
    QTest::mouseClick(button("signInButton"), Qt::LeftButton, {}, corner);
    EXPECT_EQ(browser.requestedUrls().last(), QUrl(site() + u"/login"_s));
    const qsizetype before = browser.requestedUrls().size();
    QTest::mouseClick(button("googleButton"), Qt::LeftButton, {}, corner);
    endGoogleSignIn(before + 1);
    EXPECT_TRUE(button("googleButton")->isEnabled());
    EXPECT_FALSE(account->isAuthenticated());
  }
  EXPECT_TRUE(signInPages->isPending()) << "a hosted sign-in waits for its callback link";
}

// Tab walks the three buttons in reading order, then the page's address and its Copy once a
// page was asked for, and around again; Space and Enter press them.
TEST_F(MainWindowViewTest, TheKeyboardReachesAndPressesEveryButton) {
  showActive(*view);
  struct Step {
    const char* button;
    Qt::Key press;
  };
  const Step steps[] = {{"signUpButton", Qt::Key_Space},
                        {"signInButton", Qt::Key_Return},
                        {"googleButton", Qt::Key_Space}};
  for (const Step& step : steps) {
    QTest::keyClick(view.get(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button(step.button));
    QTest::keyClick(QApplication::focusWidget(), step.press);
  }
  ASSERT_EQ(browser.requestedUrls().size(), 3);
  EXPECT_EQ(browser.requestedUrls()[0], QUrl(site() + u"/signup"_s));
  EXPECT_EQ(browser.requestedUrls()[1], QUrl(site() + u"/login"_s));
  endGoogleSignIn(3);
  for (const char* next : {"signInAddress", "copyAddressButton", "signUpButton"}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(next));
  }
}

// The welcome and the bordered buttons' texts are black in light and white in dark, following a
// change at once; "Sign up" stays white on the accent colour.
TEST_F(MainWindowViewTest, SchemeColouredTextsFollowTheAppearance) {
  for (const Appearance shown : {Appearance::dark, Appearance::light, Appearance::dark}) {
    SCOPED_TRACE(test::nameOf(shown));
    appearance.setAppearance(shown);
    const QColor scheme = shown == Appearance::dark ? QColor(Qt::white) : QColor(Qt::black);
    EXPECT_EQ(view->findChild<ui::Label*>(u"welcomeText"_s)->color(), scheme);
    EXPECT_EQ(button("signInButton")->look().ink.value(), scheme);
    EXPECT_EQ(button("googleButton")->look().ink.value(), scheme);
    EXPECT_EQ(button("signUpButton")->look().ink.value(), QColor(Qt::white));
    EXPECT_EQ(button("signUpButton")->look().fill->value(),
              ui::Palette::color(ui::PaletteColor::accentColor, shown));
    EXPECT_EQ(view->findChild<ui::Label*>(u"excitedText"_s)->color(),
              ui::Palette::color(ui::PaletteColor::mutedForeground, shown));
    EXPECT_EQ(view->findChild<Surface*>(u"signInPanel"_s)->fillColor(),
              ui::Palette::color(ui::PaletteColor::appBackgroundColor, shown));
  }
}

TEST_F(MainWindowViewTest, TheWelcomeIsReadableOnTheBackground) {
  view->show();
  expectReadableOnBackground(*view, *view->findChild<QWidget*>(u"welcomeText"_s), {390, 640},
                             ui::ImageAssets::ContentMode::fill);
}

TEST_F(MainWindowViewTest, Screenshots) {
  showActive(*view);
  QTest::keyClick(view.get(), Qt::Key_Tab);  // the focus ring on "Sign up"
  saveScreenshots(*view, u"sign-in-view"_s);
}

}  // namespace
}  // namespace velto::shell
