#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "Artifacts.h"
#include "platform/sim/RecordingWindowPlacement.h"
#include "ui/FloatingWindow.h"
#include "ui/Palette.h"

namespace velto::ui {
namespace {

using namespace Qt::StringLiterals;

const QColor kContent(0x33, 0x66, 0xCC);

// Content that paints its whole area, as a text view does, with a button and a label on it.
QWidget* opaqueContent() {
  auto* content = new QWidget;
  content->setAutoFillBackground(true);
  QPalette palette = content->palette();
  palette.setColor(QPalette::Window, kContent);
  content->setPalette(palette);
  auto* layout = new QVBoxLayout(content);
  layout->addWidget(new QPushButton(u"Button"_s));
  layout->addWidget(new QLabel(u"Label"_s));
  layout->addStretch();
  return content;
}

// A floating window that records the moves it hands to the window manager.
class MovingWindow : public FloatingWindow {
 public:
  using FloatingWindow::FloatingWindow;
  int moves = 0;

 protected:
  void beginMove() override { ++moves; }
};

class FloatingWindowTest : public testing::Test {
 protected:
  RecordingWindowPlacement placement_;
};

TEST_F(FloatingWindowTest, IsAFramelessToolWindowAboveTheOthersAtTheTopLeftOfEveryDesktop) {
  FloatingWindow window(placement_);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  EXPECT_TRUE(window.isWindow());
  EXPECT_EQ(window.windowType(), Qt::Tool);
  EXPECT_TRUE(window.windowFlags().testFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
  EXPECT_EQ(window.windowHandle()->flags() & ~Qt::WindowDoesNotAcceptFocus, window.windowFlags());
  EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_EQ(window.geometry(), QRect(0, 0, 600, 680));
  ASSERT_EQ(placement_.onAllDesktops().size(), 1);
  EXPECT_EQ(placement_.onAllDesktops().first(), window.windowHandle());
}

// The content fills the body to its edge, and the body's corners still cut it: transparent on
// a compositor, outside the window's mask without one (where transparency would come out black).
TEST_F(FloatingWindowTest, ContentFillsTheBodyAndKeepsItsRoundedCorners) {
  for (const bool compositor : {true, false}) {
    SCOPED_TRACE(compositor ? "compositor" : "no compositor");
    placement_.setCompositor(compositor);
    FloatingWindow window(placement_);
    window.setContentWidget(opaqueContent());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QImage image = window.grab().toImage();
    const QPoint corners[] = {{0, 0}, {599, 0}, {0, 679}, {599, 679}, {2, 2}};
    for (const QPoint corner : corners) {
      EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
      EXPECT_FALSE(window.contentWidget()->mask().contains(corner));
    }
    // The rounding takes the corners only: the middle of each edge is the content's.
    const QPoint inside[] = {{300, 340}, {300, 0}, {0, 340}, {599, 340}, {300, 679}, {12, 667}};
    for (const QPoint point : inside) {
      EXPECT_EQ(image.pixelColor(point), kContent) << point.x() << "," << point.y();
    }

    EXPECT_EQ(window.mask().isEmpty(), compositor);
    if (!compositor) {
      EXPECT_FALSE(window.mask().contains(QPoint(0, 0)));
      EXPECT_FALSE(window.mask().contains(QPoint(599, 679)));
      EXPECT_TRUE(window.mask().contains(QPoint(300, 0)));
      EXPECT_TRUE(window.mask().contains(QPoint(300, 340)));
    }
  }
}

TEST_F(FloatingWindowTest, ClosingHidesTheWindowAndKeepsIt) {
  QPointer<FloatingWindow> window = new FloatingWindow(placement_);
  QPointer<QWidget> content = opaqueContent();
  window->setContentWidget(content);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

  EXPECT_TRUE(window->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(window);
  EXPECT_TRUE(content);
  EXPECT_FALSE(window->isVisible());

  // Shown again, it is put on every desktop again (the window manager forgets a hidden window).
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_EQ(window->contentWidget(), content);
  EXPECT_EQ(placement_.onAllDesktops().size(), 2);
  delete window;
}

TEST_F(FloatingWindowTest, ShownWithoutActivatingRefusesTheFocusUntilActivated) {
  FloatingWindow window(placement_);
  window.showWithoutActivating();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(window.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
  // The flag went to the native window alone: the window was not hidden to change it.
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));

  window.activate();
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_FALSE(window.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));

  // Hidden and activated, it is shown again, with the focus.
  window.hide();
  window.activate();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Only a left press on the background moves the window: on the window's own or the content's,
// not on a widget of the content, whether that widget takes the press (a button) or lets it
// through (a label).
TEST_F(FloatingWindowTest, LeftPressOnTheBackgroundMovesTheWindow) {
  MovingWindow window(placement_);
  window.setContentWidget(opaqueContent());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QWidget* content = window.contentWidget();
  auto* button = content->findChild<QPushButton*>();
  auto* label = content->findChild<QLabel*>();
  const QPoint background(300, 600);
  ASSERT_EQ(window.childAt(background), content);

  struct Case {
    const char* name;
    QWidget* target;
    QPoint point;
    Qt::MouseButton button;
    int moves;
  };
  const Case cases[] = {
      {"content's background", content, background, Qt::LeftButton, 1},
      {"right press on the background", content, background, Qt::RightButton, 0},
      {"button", button, button->rect().center(), Qt::LeftButton, 0},
      {"label", label, label->rect().center(), Qt::LeftButton, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.moves = 0;
    QTest::mousePress(c.target, c.button, {}, c.point);
    QTest::mouseRelease(c.target, c.button, {}, c.point);
    EXPECT_EQ(window.moves, c.moves);
  }

  // Without content, the body itself is the background.
  MovingWindow empty(placement_);
  empty.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&empty));
  QTest::mousePress(&empty, Qt::LeftButton, {}, QPoint(300, 340));
  EXPECT_EQ(empty.moves, 1);
}

// The rounded body in the palette's card colour with text on it, light and dark, for a person
// to look at; a change of appearance repaints the open window.
TEST_F(FloatingWindowTest, FollowsTheAppearanceAndSavesItsPictureLightAndDark) {
  placement_.setCompositor(true);
  FloatingWindow window(placement_);
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  auto* label = new QLabel(u"Floating window: the rounded body on a translucent window"_s);
  layout->addWidget(label, 0, Qt::AlignTop);
  window.setContentWidget(content);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  QList<QImage> grabs;
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    const char* name = appearance == Appearance::dark ? "dark" : "light";
    SCOPED_TRACE(name);
    Palette::setCurrent(appearance);
    QPalette text = label->palette();
    text.setColor(QPalette::WindowText, Palette::color(PaletteColor::baseForeground));
    label->setPalette(text);
    QCoreApplication::processEvents();

    // On a checkered ground, so that the cut corners show.
    const QImage body = window.grab().toImage();
    grabs.append(body);
    QImage picture(body.size() + QSize(40, 40), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    for (int y = 0; y < picture.height(); y += 10) {
      for (int x = 0; x < picture.width(); x += 10) {
        painter.fillRect(x, y, 10, 10, (x + y) / 10 % 2 ? Qt::lightGray : Qt::gray);
      }
    }
    painter.drawImage(20, 20, body);
    painter.end();
    EXPECT_EQ(body.pixelColor(300, 340), Palette::color(PaletteColor::cardBackground, appearance));
    EXPECT_EQ(qAlpha(body.pixel(0, 0)), 0);
    EXPECT_TRUE(test::saveArtifact(picture, u"floating-window-%1"_s.arg(QLatin1StringView(name))));
  }
  EXPECT_NE(grabs[0], grabs[1]) << "the change repainted the window";
  Palette::setCurrent(Appearance::light);
}

}  // namespace
}  // namespace velto::ui
