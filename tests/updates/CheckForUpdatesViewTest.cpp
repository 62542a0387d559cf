#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>

#include "Artifacts.h"
#include "FakeScheduler.h"
#include "PublishedProperties.h"
#include "TestSupport.h"
#include "core/Settings.h"
#include "core/StateFile.h"
#include "platform/sim/RecordingUrlOpener.h"
#include "ui/Palette.h"
#include "updates/CheckForUpdatesView.h"
#include "updates/CheckForUpdatesViewModel.h"
#include "updates/MessageBoxUserDriver.h"
#include "updates/Updater.h"
#include "updates/sim/FakeUpdateFeed.h"
#include "updates/sim/RecordingUpdateUserDriver.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class CheckForUpdatesViewTest : public testing::Test {
 protected:
  CheckForUpdatesViewTest()
      : settings(folder.filePath(u"velto.conf"_s)),
        state(folder.filePath(u"state.conf"_s), settings),
        updater({feed, driver, opener, state, scheduler}, QVersionNumber(1, 4, 0)) {}

  QTemporaryDir folder;
  Settings settings;
  StateFile state;
  FakeUpdateFeed feed{
      AvailableUpdate{QVersionNumber(1, 4, 0), QUrl(u"https://velto.example"_s), {}}};
  RecordingUpdateUserDriver driver;
  RecordingUrlOpener opener;
  test::FakeScheduler scheduler;
  Updater updater;
};

// The item's enabled state is the updater's from the start, and follows it.
TEST_F(CheckForUpdatesViewTest, FollowsTheUpdatersCanCheckFromConstruction) {
  CheckForUpdatesView before(updater, scheduler);
  EXPECT_FALSE(before.viewModel().canCheckForUpdates());
  EXPECT_FALSE(before.isEnabled());
  updater.start();
  EXPECT_TRUE(before.isEnabled());

  CheckForUpdatesView after(updater, scheduler);
  EXPECT_TRUE(after.viewModel().canCheckForUpdates());
  EXPECT_TRUE(after.isEnabled());
  EXPECT_EQ(after.text(), u"Check for Updates…"_s);
}

// A press shows the progress line, disabled, for exactly 2 s, whatever the check does; the item
// stays disabled while the check itself runs.
TEST_F(CheckForUpdatesViewTest, PressShowsTheProgressLineForTwoSeconds) {
  updater.start();
  CheckForUpdatesView view(updater, scheduler);
  test::PublishedProperties published(view.viewModel());
  feed.hold();

  view.trigger();
  EXPECT_TRUE(view.viewModel().isCheckingForUpdates());
  EXPECT_EQ(view.text(), u"Checking for updates..."_s);
  EXPECT_FALSE(view.isEnabled());
  EXPECT_EQ(feed.requestCount(), 1);

  scheduler.advance(1999ms);
  EXPECT_TRUE(view.viewModel().isCheckingForUpdates());
  scheduler.advance(1ms);
  EXPECT_FALSE(view.viewModel().isCheckingForUpdates());
  EXPECT_EQ(view.text(), u"Check for Updates…"_s);
  EXPECT_FALSE(view.isEnabled());  // the check still runs

  feed.release();  // the check resumes on a later turn of the event loop
  ASSERT_TRUE(QTest::qWaitFor([this] { return driver.openCount() == 1; }, 10000));
  driver.answer(UpdateUserDriver::Answer::dismissed);
  EXPECT_TRUE(view.isEnabled());
  EXPECT_TRUE(
      published.readNewValuesOnNotify({u"canCheckForUpdates"_s, u"isCheckingForUpdates"_s}));
}

// The progress reset follows its 2 s even when the check has long ended.
TEST_F(CheckForUpdatesViewTest, ProgressOutlastsAQuickCheck) {
  updater.start();
  CheckForUpdatesView view(updater, scheduler);
  view.trigger();
  driver.answer(UpdateUserDriver::Answer::dismissed);
  EXPECT_TRUE(updater.canCheckForUpdates());
  EXPECT_FALSE(view.isEnabled());
  scheduler.advance(2s);
  EXPECT_TRUE(view.isEnabled());
}

// While an alert waits for the user, the item stays "Check for Updates…" and enabled: a press
// brings the alert forward, and no check runs that a progress line would stand for.
TEST_F(CheckForUpdatesViewTest, WhileAnAlertWaitsAPressBringsItForwardWithoutAProgressLine) {
  updater.start();
  CheckForUpdatesView view(updater, scheduler);
  view.trigger();
  ASSERT_TRUE(QTest::qWaitFor([this] { return driver.openCount() == 1; }, 10000));
  scheduler.advance(CheckForUpdatesViewModel::kProgressDuration);
  ASSERT_EQ(view.text(), u"Check for Updates…"_s);
  ASSERT_TRUE(view.isEnabled());

  view.trigger();
  EXPECT_EQ(driver.broughtForward(), 1);
  EXPECT_EQ(view.text(), u"Check for Updates…"_s);
  EXPECT_TRUE(view.isEnabled());
  EXPECT_FALSE(view.viewModel().isCheckingForUpdates());
  EXPECT_EQ(feed.requestCount(), 1);
  driver.answer(UpdateUserDriver::Answer::dismissed);
  EXPECT_TRUE(view.isEnabled());
}

QMessageBox* openBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
  }
  return nullptr;
}

QString informativeText(QMessageBox* box) {
  auto* label = box->findChild<QLabel*>(u"qt_msgbox_informativelabel"_s);
  return label ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : QString();
}

QAbstractButton* button(QMessageBox* box, const QString& text) {
  for (QAbstractButton* candidate : box->buttons()) {
    if (candidate->text() == text) return candidate;
  }
  return nullptr;
}

// The alerts are message boxes that leave the event loop alone (show returns at once), show the
// feed's notes as plain text and answer once when closed.
TEST(MessageBoxUserDriver, ShowsAlertsWithoutBlockingAndAnswersOnce) {
  using Answer = UpdateUserDriver::Answer;
  MessageBoxUserDriver driver;
  const UpdateAlert available{UpdateAlert::Kind::updateAvailable,
                              u"A new version of Velto is available!"_s,
                              u"Velto 1.5.0 is available — you have 1.4.0."_s,
                              u"<b>Faster</b> capture & fewer <a href=\"x\">clicks</a>."_s};
  struct Case {
    const char* name;
    UpdateAlert alert;
    QString press;  // empty: Escape
    Answer expected;
  };
  const Case cases[] = {
      {"Download", available, u"Download"_s, Answer::download},
      {"Later", available, u"Later"_s, Answer::dismissed},
      {"Escape", available, {}, Answer::dismissed},
      {"up to date",
       {UpdateAlert::Kind::upToDate,
        u"You're up to date!"_s,
        u"Velto 1.4.0 is currently the newest version available."_s,
        {}},
       u"OK"_s,
       Answer::dismissed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QList<Answer> answers;
    driver.show(c.alert, false, [&answers](Answer answer) { answers.append(answer); });
    QPointer<QMessageBox> box = openBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), c.alert.title);
    EXPECT_TRUE(informativeText(box).contains(c.alert.message));
    if (!c.alert.notes.isEmpty()) {
      EXPECT_TRUE(informativeText(box).contains(c.alert.notes));
      EXPECT_TRUE(button(box, u"Download"_s));
      EXPECT_TRUE(button(box, u"Later"_s));
      ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
      test::saveArtifact(box->grab().toImage(), u"update-available-alert"_s);
      // In the dark appearance the alert is dark, as Velto's other windows.
      ui::Palette::setCurrent(Appearance::dark);
      const QImage dark = box->grab().toImage();
      qint64 lightness = 0;
      for (int y = 0; y < dark.height(); ++y) {
        for (int x = 0; x < dark.width(); ++x)
          lightness += dark.pixelColor(x, y).lightness();
      }
      EXPECT_LT(lightness / (qint64(dark.width()) * dark.height()), 128);
      test::saveArtifact(dark, u"update-available-alert-dark"_s);
      ui::Palette::setCurrent(Appearance::light);
    }
    if (c.press.isEmpty()) {
      QTest::keyClick(box, Qt::Key_Escape);
    } else {
      QAbstractButton* pressed = button(box, c.press);
      ASSERT_TRUE(pressed);
      pressed->click();
    }
    EXPECT_EQ(answers, QList<Answer>{c.expected});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(box);
  }
}

}  // namespace
}  // namespace velto
