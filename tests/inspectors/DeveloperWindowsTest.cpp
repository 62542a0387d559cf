/*
 * Tests where developer windows are placed and how the "Copied!" note times itself. centredOrigin
 * is a pure function checked against worked numbers. DeveloperWindowHost is driven on the real
 * primary screen, and the test waits for windows to be exposed or released. CopiedNote takes a
 * FakeScheduler, so its hide timers run only when the test advances time by hand.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include "FakeScheduler.h"
#include "TestSupport.h"
#include "inspectors/host/CopiedNote.h"
#include "inspectors/host/DeveloperWindowHost.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The origin centres the frame in the visible area. Worked for the first case: x = 0 + (1920 −
// 800) / 2 = 560 and y = 25 + (1055 − 928) / 2 = 88.5. Worked for the third case: x = 1920 + (1280
// − 1400) / 2 = 1860 and y = (800 − 900) / 2 = −50.
TEST(CentredOrigin, CentresTheFrameOnTheVisibleArea) {
  struct Case {
    QRectF visible;
    QSizeF frame;
    QPointF origin;
  };
  const Case cases[] = {
      {{0, 25, 1920, 1055}, {800, 928}, {560, 88.5}},
      {{0, 25, 1440, 875}, {900, 728}, {270, 98.5}},
      {{1920, 0, 1280, 800}, {1400, 900}, {1860, -50}},  // larger than the area: centred over it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(centredOrigin(c.visible, c.frame), c.origin);
  }
}

// A new window replaces the one before, which is hidden and released; the new one fits the
// screen's available area (its content scrolls) and is centred there, rounded down. A window the
// user closed stays held.
TEST(DeveloperWindowHost, ShowsOneWindowCentredOnTheScreen) {
  DeveloperWindowHost host;
  auto* firstContent = new QWidget;
  // The content, title and size are handed to makeDeveloperWindow; the QPointer turns null once
  // the window is deleted.
  QPointer<QWidget> first = makeDeveloperWindow(firstContent, u"First"_s, QSize(300, 201));
  host.show(first);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect frame = first->frameGeometry();
  EXPECT_EQ(first->size(), QSize(300, 201));
  const QPointF centred = centredOrigin(available, frame.size());
  // A fractional origin is floored, so a centred y of 88.5 would land on 88.
  EXPECT_EQ(frame.topLeft(), QPoint(int(std::floor(centred.x())), int(std::floor(centred.y()))));
  EXPECT_EQ(first->windowTitle(), u"First"_s);

  // Closing hides the window, but the host keeps it until another window is shown.
  first->close();
  EXPECT_EQ(host.window(), first.data()) << "a closed window stays held";

  // Made 300 taller than the available area so the host has to clamp it.
  const QSize tall(available.width() / 2, available.height() + 300);
  QPointer<QWidget> second = makeDeveloperWindow(new QWidget, u"Second"_s, tall);
  host.show(second);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
  // Release is observed through the QPointer turning null, polled for up to 5 s, so the deletion
  // need not happen at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000)) << "the first is released";
  EXPECT_EQ(host.window(), second.data());
  EXPECT_TRUE(available.contains(second->frameGeometry()))
      << "too tall a window is clamped to the available area";
  EXPECT_EQ(second->frameGeometry().height(), available.height());
  // The shown window is itself a QScrollArea; its widget keeps the requested size as its minimum,
  // so the clamped window scrolls over it.
  auto* scrolling = qobject_cast<QScrollArea*>(second.data());
  ASSERT_NE(scrolling, nullptr);
  EXPECT_EQ(scrolling->widget()->minimumSize(), tall) << "its content scrolls";
}

// Each flash schedules its own hide 1.5 s later and no earlier hide is cancelled. Traced: a press
// at 0 s hides at 1.5 s, and a press at 1.0 s schedules a hide at 2.5 s. A press at 1.5 s is then
// cleared by that 2.5 s hide after only 1 s.
TEST(CopiedNote, EachFlashHidesItself1500MsLaterAndNoneIsCancelled) {
  test::FakeScheduler scheduler;
  QWidget parent;
  auto* note = new CopiedNote(scheduler, &parent);
  parent.show();
  EXPECT_EQ(note->text(), u"Copied!"_s);
  EXPECT_FALSE(note->isShowing());
  EXPECT_FALSE(note->isVisible());

  note->flash();
  EXPECT_TRUE(note->isShowing());
  EXPECT_TRUE(note->isVisible());
  scheduler.advance(1000ms);
  note->flash();
  scheduler.advance(499ms);
  EXPECT_TRUE(note->isShowing());
  scheduler.advance(1ms);
  EXPECT_FALSE(note->isShowing()) << "hidden 1.5 s after the first press";
  // isShowing drops when the hide runs, but isVisible drops only after a fade in real time, hence
  // the wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !note->isVisible(); }, 5000)) << "after its fade";
  // A press now is cleared early by the second press's hide, still due at 2.5 s.
  note->flash();
  scheduler.advance(999ms);
  EXPECT_TRUE(note->isShowing());
  scheduler.advance(1ms);
  EXPECT_FALSE(note->isShowing());

  note->flash();
  // Deleting the note with a hide pending must remove its scheduled work. Advancing time
  // afterwards checks that nothing runs against the deleted note.
  EXPECT_GT(scheduler.pendingCount(), 0);
  delete note;
  EXPECT_EQ(scheduler.pendingCount(), 0) << "a deleted note runs nothing";
  scheduler.advance(2000ms);
}

}  // namespace
}  // namespace velto
