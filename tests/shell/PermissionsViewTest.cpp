#include <QVBoxLayout>

#include "ShellFixture.h"
#include "capture/LogLines.h"
#include "shell/IconView.h"
#include "shell/PermissionRowView.h"
#include "shell/PermissionsView.h"
#include "ui/Button.h"
#include "ui/Label.h"

namespace velto::shell {
namespace {

using namespace Qt::StringLiterals;
using ui::PaletteColor;

class PermissionsViewTest : public test::ShellFixture {
 protected:
  void open() { view = std::make_unique<PermissionsView>(*permissions); }

  // The card shows its status in every part: symbol, badge, border and buttons.
  static void expectCard(const PermissionRowView& card, bool granted) {
    const QColor ink =
        ui::Palette::color(granted ? PaletteColor::systemGreen : PaletteColor::systemOrange);
    EXPECT_EQ(card.iconView()->color(), ink);
    EXPECT_EQ(card.badgeIcon()->name(),
              granted ? u"checkmark.circle.fill"_s : u"exclamationmark.circle.fill"_s);
    EXPECT_EQ(card.badgeIcon()->color(), ink);
    EXPECT_EQ(card.badgeText()->text(), granted ? u"Granted"_s : u"Required"_s);
    EXPECT_EQ(card.badgeText()->color(), ink);
    QColor border = ink;
    border.setAlphaF(0.3);
    EXPECT_EQ(card.borderColor(), border);
    EXPECT_EQ(card.grantButton()->isVisibleTo(&card), !granted);
    EXPECT_EQ(card.openSettingsButton()->isVisibleTo(&card), !granted);
  }

  // The accessibility card's detail: its line, and the offer to enable the bus.
  void expectBusDetail(const QString& text, bool offersEnable) {
    const PermissionRowView& card = *view->card(0);
    EXPECT_EQ(card.detailView()->isVisibleTo(&card), !text.isEmpty());
    EXPECT_EQ(card.detailLabel()->text(), text);
    EXPECT_EQ(card.detailButton()->isVisibleTo(&card), offersEnable);
    if (offersEnable) {
      EXPECT_EQ(card.detailButton()->parts().caption, u"Let applications expose text fields"_s);
    }
    EXPECT_FALSE(view->card(1)->detailView()->isVisibleTo(view->card(1)));
  }

  // Lets every layout catch up with a change: each level of the widget tree lays out on the
  // request its child posted when it laid out.
  static void settleLayouts() {
    for (int level = 0; level < 8; ++level) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
  }

  // The heading and the footer.
  void expectFooter(bool allGranted) {
    EXPECT_EQ(view->findChild<QLabel*>(u"title"_s)->text(),
              allGranted ? u"Permissions Granted"_s : u"Permissions Required"_s);
    EXPECT_EQ(view->showsAllGranted(), allGranted);
    EXPECT_EQ(view->findChild<QWidget*>(u"allGrantedNote"_s)->isVisibleTo(view.get()), allGranted);
    EXPECT_EQ(view->findChild<QWidget*>(u"hints"_s)->isVisibleTo(view.get()), !allGranted);
  }

  std::unique_ptr<PermissionsView> view;
};

// The tallest content: two cards that offer their buttons, the accessibility one telling that
// the bus is off, and the hints.
TEST_F(PermissionsViewTest, IsContentOf500By472In24OfPadding) {
  startPermissions(false, false);
  open();
  view->show();
  EXPECT_EQ(view->size(), QSize(548, 520));
  const auto* first = view->card(0);
  const QRect card(first->mapTo(view.get(), QPoint()), first->size());
  EXPECT_EQ(card.left(), 24 + 8);
  EXPECT_EQ(card.width(), 500 - 16);
  EXPECT_EQ(first->iconView()->size(), QSize(32, 32));
  EXPECT_EQ(view->findChild<QWidget*>(u"shield"_s)->mapTo(view.get(), QPoint()).y(), 24 + 16);
  const QRect second(view->card(1)->mapTo(view.get(), QPoint()), view->card(1)->size());
  EXPECT_EQ(second.top(), card.bottom() + 1 + 16);
  EXPECT_LE(view->findChild<QWidget*>(u"hints"_s)->geometry().bottom(), 520 - 24)
      << "the footer fits in the content";
  const QLabel* detail = first->detailLabel();
  EXPECT_GE(detail->height(), detail->heightForWidth(detail->width())) << "the detail is cut";
}

// Every pair of statuses, the unknown ones before the first check among them: each card shows
// its own status, and only two granted permissions turn the footer green.
TEST_F(PermissionsViewTest, CardsAndFooterFollowBothStatuses) {
  permissions = std::make_unique<PermissionsManager>(desktop, launcher);
  open();
  expectCard(*view->card(0), false);
  expectCard(*view->card(1), false);
  expectFooter(false);

  for (const bool accessibility : {false, true}) {
    for (const bool screen : {false, true}) {
      SCOPED_TRACE(std::to_string(accessibility) + std::to_string(screen));
      setGranted(accessibility, screen);
      expectCard(*view->card(0), accessibility);
      expectCard(*view->card(1), screen);
      expectFooter(accessibility && screen);
    }
  }
}

// A permission granted in the desktop while the window is open turns its card and the footer
// green at the monitor's next check, with no action in the window; the monitor checks only while
// the view is shown.
TEST_F(PermissionsViewTest, AGrantTurnsTheWindowGreenAtTheNextCheck) {
  startPermissions(true, false);
  open();
  EXPECT_FALSE(permissions->isMonitoring()) << "made, not shown";
  view->show();
  EXPECT_TRUE(permissions->isMonitoring());
  expectFooter(false);
  desktop.screenRecordingGranted = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->showsAllGranted(); }, 5000));
  expectCard(*view->card(1), true);
  expectFooter(true);
  view->hide();
  EXPECT_FALSE(permissions->isMonitoring());
  view->show();
  view.reset();
  EXPECT_FALSE(permissions->isMonitoring()) << "closed with the view shown";
}

// The buttons of each card ask the monitor for that card's permission.
TEST_F(PermissionsViewTest, CardButtonsCallThePermissionMonitor) {
  startPermissions(false, false);
  open();
  QTest::mouseClick(view->card(0)->grantButton(), Qt::LeftButton);
  EXPECT_EQ(log.lines().count(capture_log::requestingAccessibility()), 1);
  QTest::mouseClick(view->card(1)->grantButton(), Qt::LeftButton);
  EXPECT_EQ(log.lines().count(capture_log::requestingScreenRecording()), 1);
  QTest::mouseClick(view->card(0)->openSettingsButton(), Qt::LeftButton);
  QTest::mouseClick(view->card(1)->openSettingsButton(), Qt::LeftButton);
  ASSERT_EQ(launched.size(), 2);
  EXPECT_EQ(launched[0].second, QStringList{u"universal-access"_s});
  EXPECT_EQ(launched[1].second, QStringList{u"privacy"_s});
}

// Tab walks the card buttons in reading order; Space presses.
TEST_F(PermissionsViewTest, TheKeyboardReachesEveryButton) {
  startPermissions(false, false);
  open();
  showActive(*view);
  const QWidget* order[] = {view->card(0)->grantButton(), view->card(0)->openSettingsButton(),
                            view->card(0)->detailButton(), view->card(1)->grantButton(),
                            view->card(1)->openSettingsButton()};
  for (const QWidget* expected : order) {
    QTest::keyClick(view.get(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected);
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(launched.size(), 1);
}

// A long description wraps and makes the card taller; it is never cut.
TEST_F(PermissionsViewTest, ALongDescriptionMakesTheCardTaller) {
  // The card as the window lays it out: as wide as the window's cards, as tall as it needs.
  const auto heightWith = [](const QString& description) {
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* card = new PermissionRowView(u"Accessibility"_s, description, u"accessibility"_s,
                                       PermissionStatus::denied, {}, {});
    layout->addWidget(card);
    layout->addStretch();
    column.resize(484, 600);
    column.show();
    QApplication::processEvents();
    const QLabel* label = card->descriptionLabel();
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "the text is cut";
    return card->height();
  };
  const int shortCard = heightWith(u"Required to read and insert text in other apps"_s);
  const int longCard = heightWith(
      u"Required to read and insert text in other apps, to find the focused field of the "
      "application you are writing in, and to put the reviewed text back where it came from"_s);
  EXPECT_GT(longCard, shortCard);
}

constexpr auto kEnabledText =
    u"Applications started from now on let Velto read their text directly.";
constexpr auto kDisabledText =
    u"Velto pastes a marker to find the caret. Let applications expose their text fields to read "
    "them without touching them; applications already running must be restarted.";
constexpr auto kRefusedText =
    u"The desktop did not take the setting; Velto pastes a marker to find the caret.";
constexpr auto kUnavailableText =
    u"No accessibility bus answers on this desktop; Velto pastes a marker to find the caret.";

// The accessibility card tells the bus's setting in every state, offering to enable it only
// while it is off; the bus is no permission, so the cards' statuses and the footer stay as the
// permissions make them. Each state is saved as a picture.
TEST_F(PermissionsViewTest, TheAccessibilityCardTellsTheBus) {
  bus.hold();  // the first answer waits: nothing is told before the bus answers
  permissions = std::make_unique<PermissionsManager>(desktop, launcher, &bus);
  open();
  showActive(*view);
  expectBusDetail({}, false);

  struct Case {
    const char* name;
    std::optional<bool> enabled;
    bool refuses;
    QString text;
    bool offersEnable;
  };
  const Case cases[] = {
      {"disabled", false, false, QString::fromUtf16(kDisabledText), true},
      {"refused", false, true, QString::fromUtf16(kRefusedText), true},
      {"enabled", true, false, QString::fromUtf16(kEnabledText), false},
      {"unavailable", std::nullopt, false, QString::fromUtf16(kUnavailableText), false},
  };
  bus.release();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bus.enabled = c.enabled;
    bus.refusesEnable = c.refuses;
    permissions->updatePermissionStatuses();
    if (c.refuses) {
      EXPECT_FALSE(test::await(permissions->enableAccessibilityBus()));
    }
    const PermissionRowView* card = view->card(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->detailLabel()->text() == c.text; }, 10000));
    settleLayouts();
    expectBusDetail(c.text, c.offersEnable);
    expectCard(*view->card(0), true);
    expectCard(*view->card(1), true);
    expectFooter(true);
    const QLabel* detail = card->detailLabel();
    EXPECT_GE(detail->height(), detail->heightForWidth(detail->width())) << "the detail is cut";
    saveScreenshots(*view, u"permissions-view-bus-"_s + QLatin1String(c.name));
  }
  EXPECT_EQ(bus.enableCalls, 1) << "only the refused request";
}

// The bus is enabled when the button is pressed and never before; the card then tells that
// applications started from now on are read directly, and offers nothing more.
TEST_F(PermissionsViewTest, TheBusButtonEnablesTheBus) {
  startPermissions(false, true);
  open();
  expectBusDetail(QString::fromUtf16(kDisabledText), true);
  EXPECT_EQ(bus.enableCalls, 0);
  QTest::mouseClick(view->card(0)->detailButton(), Qt::LeftButton);
  EXPECT_EQ(bus.enableCalls, 1);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return permissions->accessibilityBusStatus() == AccessibilityBusStatus::enabled; },
      10000));
  expectBusDetail(QString::fromUtf16(kEnabledText), false);
  expectCard(*view->card(0), false);  // the permission itself is still missing
  expectFooter(false);
}

TEST_F(PermissionsViewTest, Screenshots) {
  startPermissions(true, false);
  open();
  showActive(*view);
  QTest::keyClick(view.get(), Qt::Key_Tab);  // the focus ring on the first button
  saveScreenshots(*view, u"permissions-view"_s);
  setGranted(true, true);
  saveScreenshots(*view, u"permissions-view-granted"_s);
}

}  // namespace
}  // namespace velto::shell
