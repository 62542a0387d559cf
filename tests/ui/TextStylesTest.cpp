/*
 * Checks that each text style takes its pixel size from the application font in a fixed ratio to
 * the body size, that some styles differ only in weight, and that fontOfSize gives an exact size
 * whatever the application font is.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGuiApplication>

#include "ui/TextStyles.h"

namespace velto::ui {
namespace {

int pixels(const QFont& font) {
  // QFontInfo reports the size the font actually resolves to, not the size that was requested.
  return QFontInfo(font).pixelSize();
}

// The styles follow the desktop's font: a larger application font makes every style larger,
// in the same proportions; an exact size is exact whatever the desktop's font.
TEST(TextStyles, FollowTheApplicationFont) {
  const QFont original = QGuiApplication::font();
  // Two body sizes show that the ratios scale; e.g. at 20 px the caption is qRound(20 × 10 / 13) =
  // qRound(15.38) = 15, and at 13 px it is 10.
  for (const int body : {13, 20}) {
    SCOPED_TRACE(body);
    QFont font = original;
    font.setPixelSize(body);
    QGuiApplication::setFont(font);
    EXPECT_EQ(pixels(ui::font(TextStyle::body)), body);
    EXPECT_EQ(pixels(ui::font(TextStyle::caption)), qRound(body * 10.0 / 13.0));
    EXPECT_EQ(pixels(ui::font(TextStyle::caption2)), qRound(body * 10.0 / 13.0));
    EXPECT_GT(ui::font(TextStyle::caption2).weight(), ui::font(TextStyle::caption).weight());
    EXPECT_EQ(pixels(ui::font(TextStyle::title2)), qRound(body * 17.0 / 13.0));
    EXPECT_EQ(pixels(ui::font(TextStyle::title)), qRound(body * 22.0 / 13.0));
    EXPECT_EQ(pixels(ui::font(TextStyle::title3)), qRound(body * 15.0 / 13.0));
    EXPECT_EQ(pixels(ui::font(TextStyle::subheadline)), qRound(body * 11.0 / 13.0));
    EXPECT_EQ(pixels(ui::font(TextStyle::headline)), body);
    EXPECT_GT(ui::font(TextStyle::headline).weight(), ui::font(TextStyle::body).weight());
    // The monospaced variant keeps the caption's size.
    const QFont fixed = monospaced(ui::font(TextStyle::caption));
    EXPECT_TRUE(QFontInfo(fixed).fixedPitch()) << fixed.family().toStdString();
    EXPECT_EQ(pixels(fixed), qRound(body * 10.0 / 13.0));
    EXPECT_EQ(ui::font(TextStyle::body).family(), font.family());
    EXPECT_EQ(pixels(fontOfSize(12)), 12);
    EXPECT_EQ(fontOfSize(12, QFont::Bold).weight(), QFont::Bold);
  }
  // Restores the application font so later tests see the desktop's own.
  QGuiApplication::setFont(original);
}

}  // namespace
}  // namespace velto::ui
