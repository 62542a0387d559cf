#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "Artifacts.h"
#include "FakeScheduler.h"
#include "PublishedProperties.h"
#include "notifications/NotificationManager.h"
#include "notifications/NotificationView.h"
#include "notifications/NotificationWindow.h"
#include "platform/sim/RecordingWindowPlacement.h"
#include "ui/IconRegistry.h"
#include "ui/ImageAssets.h"
#include "ui/Palette.h"

namespace velto {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

NotificationItem notice(const QString& content, std::optional<double> timeout = std::nullopt) {
  return NotificationItem{.content = content, .timeout = timeout};
}

QRect available() {
  return QGuiApplication::primaryScreen()->availableGeometry();
}

// Where the window belongs: its right edge 20 px in from the available area's, its top 20 px
// below the area's.
QPoint topRightFor(QSize size) {
  return {available().x() + available().width() - 20 - size.width(), available().y() + 20};
}

bool settles(const NotificationWindow& window) {
  return QTest::qWaitFor([&] { return !window.isAnimating(); }, 5000);
}

class NotificationOverlayTest : public testing::Test {
 protected:
  RecordingWindowPlacement placement;
  test::FakeScheduler scheduler;
};

TEST_F(NotificationOverlayTest, WindowFloatsWithoutFocusInTheTopRightCorner) {
  NotificationWindow window(placement);
  EXPECT_EQ(window.size(), QSize(350, 80));
  EXPECT_EQ(window.pos(), topRightFor({350, 80}));
  EXPECT_EQ(window.windowType(), Qt::Tool);
  EXPECT_TRUE(window.windowFlags().testFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                             Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));

  window.show(notice(u"Saved"_s));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_EQ(placement.onAllDesktops().size(), 1);
  EXPECT_EQ(placement.onAllDesktops().first(), window.windowHandle());
  EXPECT_TRUE(window.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));

  // It slides 20 px down into its place while it fades in.
  EXPECT_EQ(window.pos(), topRightFor(window.size()) - QPoint(0, 20));
  EXPECT_LT(window.windowOpacity(), 0.5);
  ASSERT_TRUE(settles(window));
  EXPECT_EQ(window.pos(), topRightFor(window.size()));
  EXPECT_EQ(window.windowOpacity(), 1.0);
}

// The window takes the notice's width between 80 and 400 px, and the height its text needs.
TEST_F(NotificationOverlayTest, WindowFitsTheNotice) {
  const QString longText =
      u"Your library has been synchronised with the server, and the "
      u"voices you drafted yesterday are ready for review."_s;
  NotificationWindow window(placement);
  window.show(notice(u"Saved"_s));
  const QSize oneLine = window.size();

  struct Case {
    const char* name;
    NotificationItem item;
    int minWidth;
    int maxWidth;
    bool taller;
  };
  const Case cases[] = {
      {"one character", notice(u"i"_s), 80, 80, false},
      {"a word", notice(u"Saved"_s), 81, 399, false},
      {"with progress", NotificationItem{.content = u"Saved"_s, .showProgress = true},
       oneLine.width() + 24, oneLine.width() + 24, false},
      {"a long text", notice(longText), 400, 400, true},
      {"two lines", notice(u"Saved\nto the library"_s), 81, 399, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.show(c.item);
    EXPECT_GE(window.width(), c.minWidth);
    EXPECT_LE(window.width(), c.maxWidth);
    EXPECT_EQ(window.height() > oneLine.height(), c.taller) << window.height();
    ASSERT_TRUE(settles(window));
    EXPECT_EQ(window.pos(), topRightFor(window.size()));
    // The whole text is laid out inside the window.
    auto* text = window.view()->findChild<QLabel*>(u"content"_s);
    EXPECT_GE(text->height(), text->heightForWidth(text->width()) > 0
                                  ? text->heightForWidth(text->width())
                                  : text->sizeHint().height());
    EXPECT_TRUE(window.rect().contains(text->geometry()));
  }
}

// The icon is the named symbol in the accent colour, or Velto's own mark when there is none (or
// none by that name).
TEST_F(NotificationOverlayTest, IconFallsBackToVeltosMark) {
  const QColor accent = ui::Palette::color(ui::PaletteColor::accentColor);
  const auto drawn = [&](std::optional<QString> icon) {
    NotificationView view(NotificationItem{.content = u"Saved"_s, .icon = icon}, false);
    return view.findChild<QLabel*>(u"icon"_s)->pixmap().toImage();
  };
  const auto symbol = [&](const char* name) {
    return ui::IconRegistry::pixmap(QString::fromLatin1(name), {16, 16}, accent,
                                    qApp->devicePixelRatio())
        .toImage();
  };
  const QImage mark = ui::ImageAssets::pixmap(u"IconSimple"_s, {16, 16}, ui::Palette::current(),
                                              qApp->devicePixelRatio())
                          .toImage();
  EXPECT_EQ(drawn(std::nullopt), mark);
  EXPECT_EQ(drawn(u"checkmark"_s), symbol("checkmark"));
  EXPECT_EQ(drawn(u"no.such.symbol"_s), mark);
  EXPECT_NE(mark, symbol("checkmark"));
}

TEST_F(NotificationOverlayTest, TimeoutDismissesAndASecondShowBringsItsOwn) {
  NotificationManager manager(placement, scheduler);
  test::PublishedProperties published(manager);
  const NotificationItem first = notice(u"First"_s, 2.0);
  const NotificationItem second = notice(u"Second"_s, 3.0);

  manager.show(first);
  EXPECT_EQ(manager.currentNotification(), first);
  scheduler.advance(1999ms);
  EXPECT_EQ(manager.currentNotification(), first);
  scheduler.advance(1ms);
  EXPECT_EQ(manager.currentNotification(), std::nullopt);

  manager.show(first);
  scheduler.advance(1s);
  manager.show(second);  // the first's dismissal, due at 2 s, is cancelled
  scheduler.advance(1s);
  EXPECT_EQ(manager.currentNotification(), second);
  scheduler.advance(2s - 1ms);
  EXPECT_EQ(manager.currentNotification(), second);
  scheduler.advance(1ms);
  EXPECT_EQ(manager.currentNotification(), std::nullopt);

  // Without a timeout it stays; a dismissal cancels a pending timeout.
  manager.show(notice(u"Stays"_s));
  scheduler.advance(24h);
  EXPECT_TRUE(manager.currentNotification());
  manager.show(first);
  manager.dismiss();
  manager.show(notice(u"Stays"_s));
  scheduler.advance(2s);
  EXPECT_TRUE(manager.currentNotification());
  EXPECT_TRUE(published.readNewValuesOnNotify({u"currentNotification"_s}));
}

TEST_F(NotificationOverlayTest, DismissWithNothingShownDoesNothing) {
  NotificationManager manager(placement, scheduler);
  manager.dismiss();
  EXPECT_EQ(manager.currentNotification(), std::nullopt);
  EXPECT_EQ(manager.notificationWindow(), nullptr);
}

// One window serves every notice; a dismissed one is ordered out once it has slid away.
TEST_F(NotificationOverlayTest, OneWindowIsReusedAndOrderedOutAfterItsHide) {
  NotificationManager manager(placement, scheduler);
  manager.show(notice(u"First"_s));
  NotificationWindow* window = manager.notificationWindow();
  ASSERT_TRUE(window);
  manager.show(notice(u"Second"_s));
  EXPECT_EQ(manager.notificationWindow(), window);
  ASSERT_TRUE(settles(*window));

  manager.dismiss();
  EXPECT_EQ(manager.currentNotification(), std::nullopt);
  EXPECT_TRUE(window->isVisible());  // sliding out
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 5000));
  EXPECT_EQ(window->pos(), topRightFor(window->size()) - QPoint(0, 20));

  manager.show(notice(u"Third"_s));
  EXPECT_EQ(manager.notificationWindow(), window);
  EXPECT_TRUE(window->isVisible());
}

// A notice shown while the former one slides out stays on screen.
TEST_F(NotificationOverlayTest, ShowDuringTheHideStaysVisible) {
  NotificationManager manager(placement, scheduler);
  manager.show(notice(u"First"_s));
  NotificationWindow* window = manager.notificationWindow();
  ASSERT_TRUE(settles(*window));
  manager.dismiss();
  // The hide is under way: the window has begun to slide.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->pos() != topRightFor(window->size()); }, 5000));
  ASSERT_TRUE(window->isAnimating());
  manager.show(notice(u"Second"_s));

  // The slide in is longer than the hide that was running, and the two would have run on the
  // same animation clock: once it has settled, the hide would have ended.
  static_assert(NotificationWindow::kShowMs >= NotificationWindow::kHideMs);
  ASSERT_TRUE(settles(*window));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowOpacity(), 1.0);
  EXPECT_EQ(window->pos(), topRightFor(window->size()));
  EXPECT_EQ(manager.currentNotification()->content, u"Second"_s);
}

// Pictures to look at: a notice with its shadow (on a compositor) and one with a spinner, in
// both appearances.
TEST_F(NotificationOverlayTest, DrawsTheNoticeInBothAppearances) {
  placement.setCompositor(true);
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    ui::Palette::setCurrent(appearance);
    const char* name = appearance == Appearance::light ? "light" : "dark";
    const std::pair<const char*, NotificationItem> notices[] = {
        {"saved", NotificationItem{.content = u"Document saved"_s, .icon = u"checkmark"_s}},
        {"progress",
         NotificationItem{.content = u"Refreshing the library…"_s, .showProgress = true}},
        {"long", notice(u"Your library has been synchronised with the server, and the voices you "
                        u"drafted yesterday are ready for review."_s)},
    };
    for (const auto& [kind, item] : notices) {
      NotificationWindow window(placement);
      window.show(item);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
      ASSERT_TRUE(settles(window));
      const QImage image = window.grab().toImage();
      // Transparent outside the rounded body, where the shadow fades out.
      EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
      const QRect body = window.view()->bodyRect();
      EXPECT_EQ(image.pixelColor(body.center().x(), body.top() + 2),
                ui::Palette::color(ui::PaletteColor::inputWindow, appearance));
      EXPECT_GT(qAlpha(image.pixel(body.center().x(), body.bottom() + 4)), 0);  // the shadow
      EXPECT_TRUE(test::saveArtifact(
          image, u"notification-%1-%2"_s.arg(QLatin1StringView(kind), QLatin1StringView(name))));
    }
  }
  ui::Palette::setCurrent(Appearance::light);
}

}  // namespace
}  // namespace velto
