#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

#include "TestSupport.h"
#include "ui/Button.h"
#include "ui/KeyboardShortcutIndicator.h"
#include "ui/TextStyles.h"

namespace velto::ui {
namespace {

using namespace Qt::StringLiterals;

// The first and last columns of the button's picture that hold ink (a dark pixel) drawn on a
// white page.
std::pair<int, int> inkColumns(Button& button) {
  QImage page(button.size(), QImage::Format_ARGB32);
  page.fill(Qt::white);
  button.render(&page, {}, {}, QWidget::DrawChildren);
  int first = -1;
  int last = -1;
  for (int x = 0; x < page.width(); ++x) {
    for (int y = 0; y < page.height(); ++y) {
      if (qGray(page.pixel(x, y)) < 128) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  return {first, last};
}

// A window's button is as wide as its layout makes it; a caption too wide for it is set smaller
// (never below 9 px) rather than cut, and stays centred on the face.
TEST(Button, AWindowFaceSetsALongCaptionSmallerToKeepItOnTheFace) {
  Palette::setCurrent(Appearance::light);
  const QFont font = fontOfSize(13);
  enum class Fit { natural, smaller, overflows };
  struct Case {
    const char* name;
    QString caption;
    int width;
    Fit fit;
  };
  const Case cases[] = {
      {"room to spare", u"Open Settings"_s, 200, Fit::natural},
      {"a little too wide", u"Open Settings"_s, 80, Fit::smaller},
      {"far too wide: 9 px, running off both edges", u"Open the Settings of the Desktop Now"_s, 80,
       Fit::overflows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Button button(Button::Style::window(font, 6, Tint::fixed(Qt::black)), {.caption = c.caption});
    button.setFixedSize(c.width, 28);
    const auto [first, last] = inkColumns(button);
    ASSERT_GE(first, 0);
    const int natural = QFontMetrics(font).horizontalAdvance(c.caption);
    const int drawn = last - first + 1;
    switch (c.fit) {
      case Fit::natural:
        EXPECT_NEAR(drawn, natural, 2);
        break;
      case Fit::smaller:
        EXPECT_LT(drawn, natural);
        EXPECT_GE(first, 6);
        EXPECT_LE(last, c.width - 6);
        break;
      case Fit::overflows:
        EXPECT_LE(first, 1);
        EXPECT_GE(last, c.width - 2);
        break;
    }
    EXPECT_NEAR(first + last, c.width, 3) << "centred: " << first << ".." << last;
  }
}

// A laid-out button takes a new look at once (the review panel's Apply turns readable on its
// fill when it can be clicked), and its texts and key caps follow the appearance after it.
TEST(Button, ALaidOutFaceTakesANewInkAndFollowsTheAppearance) {
  Palette::setCurrent(Appearance::light);
  const Button::Parts parts{.caption = u"Apply"_s, .keys = {u"ctrl"_s, u"return"_s}};
  Button::Style style{.fill = PaletteColor::primaryBackground,
                      .ink = PaletteColor::secondaryForeground};
  Button button(style, parts);
  const auto expectInk = [&](PaletteColor ink) {
    const QColor expected = Palette::color(ink);
    const QList<QLabel*> labels = button.findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    for (const QLabel* label : labels) {
      if (label->text().isEmpty()) continue;
      EXPECT_EQ(label->palette().color(label->foregroundRole()), expected)
          << label->text().toStdString();
    }
    const auto* hint = button.findChild<KeyboardShortcutIndicator*>();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->color(), expected);
  };
  expectInk(PaletteColor::secondaryForeground);
  style.ink = PaletteColor::primaryForeground;
  button.setLook(style, parts);
  expectInk(PaletteColor::primaryForeground);
  EXPECT_EQ(button.findChildren<KeyboardShortcutIndicator*>().size(), 1);
  Palette::setCurrent(Appearance::dark);
  expectInk(PaletteColor::primaryForeground);
  Palette::setCurrent(Appearance::light);
}

}  // namespace
}  // namespace velto::ui
