#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>

#include "TestSupport.h"
#include "ui/Palette.h"

namespace velto::ui {
namespace {

constexpr Appearance kAppearances[] = {Appearance::light, Appearance::dark};

const char* nameOf(Appearance appearance) {
  return appearance == Appearance::dark ? "dark" : "light";
}

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor& color) {
  const auto channel = [](double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
         0.0722 * channel(color.blueF());
}

double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The compiled-in file names exactly the palette's colours, each with an opaque light and dark
// value, and every colour resolves by its name.
TEST(Palette, EveryColourHasALightAndADarkValue) {
  QFile file(QString::fromLatin1(Palette::kResource));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();

  QSet<QString> expected;
  for (const PaletteColor color : kPaletteColors) {
    const QString key = name(color);
    SCOPED_TRACE(key.toStdString());
    expected.insert(key);
    EXPECT_EQ(paletteColorNamed(key), color);
    EXPECT_TRUE(root.contains(key)) << "missing from palette.json";
    for (const Appearance appearance : kAppearances) {
      const QColor value = Palette::color(color, appearance);
      EXPECT_TRUE(value.isValid()) << nameOf(appearance);
      EXPECT_EQ(value.alpha(), 255) << nameOf(appearance);
    }
  }
  for (auto it = root.begin(); it != root.end(); ++it) {
    EXPECT_TRUE(expected.contains(it.key())) << "unknown colour " << it.key().toStdString();
    EXPECT_EQ(it.value().toObject().keys(), QStringList({"dark", "light"}))
        << it.key().toStdString();
  }
  EXPECT_EQ(paletteColorNamed(QStringLiteral("NoSuchColour")), std::nullopt);
}

// The pairs the views draw text in are readable in both appearances (WCAG AA, 4.5:1).
TEST(Palette, TextIsReadableOnItsBackground) {
  struct Pair {
    PaletteColor text;
    PaletteColor background;
  };
  const Pair pairs[] = {
      {PaletteColor::baseForeground, PaletteColor::cardBackground},
      {PaletteColor::baseForeground, PaletteColor::popoverBackground},
      {PaletteColor::secondaryForeground, PaletteColor::popoverBackground},
      {PaletteColor::mutedForeground, PaletteColor::popoverBackground},
      {PaletteColor::iconForeground, PaletteColor::popoverBackground},
      {PaletteColor::secondaryLabel, PaletteColor::popoverBackground},
      {PaletteColor::secondaryForeground, PaletteColor::secondaryBackground},
      {PaletteColor::secondaryForeground, PaletteColor::cardBackground},
      {PaletteColor::mutedForeground, PaletteColor::cardBackground},
      {PaletteColor::mutedForeground, PaletteColor::secondaryBackground},
      {PaletteColor::primaryForeground, PaletteColor::primaryBackground},
      {PaletteColor::primaryLabel, PaletteColor::cardBackground},
      {PaletteColor::secondaryLabel, PaletteColor::cardBackground},
      {PaletteColor::mutedForeground, PaletteColor::popoverBackground},
      {PaletteColor::mutedForeground, PaletteColor::voicePopupHover},
      {PaletteColor::secondaryLabel, PaletteColor::popoverBackground},
      {PaletteColor::textColor, PaletteColor::popoverBackground},
      // the sign-in, onboarding and permissions views
      {PaletteColor::primaryLabel, PaletteColor::appBackgroundColor},
      {PaletteColor::secondaryLabel, PaletteColor::appBackgroundColor},
      {PaletteColor::mutedForeground, PaletteColor::appBackgroundColor},
      {PaletteColor::primaryLabel, PaletteColor::controlBackground},
      {PaletteColor::secondaryLabel, PaletteColor::controlBackground},
      {PaletteColor::systemGreen, PaletteColor::controlBackground},
      {PaletteColor::systemOrange, PaletteColor::controlBackground},
      {PaletteColor::primaryLabel, PaletteColor::inputWindow},
      {PaletteColor::secondaryForeground, PaletteColor::baseBackground},
      {PaletteColor::mutedForeground, PaletteColor::baseBackground},
      {PaletteColor::textColor, PaletteColor::baseBackground},
      // the inspectors' state badges
      {PaletteColor::systemPurple, PaletteColor::baseBackground},
      // the redline editor: captions, counts, the error line and "Copied!" on the window, the
      // rows on their cards, the texts in their boxes
      {PaletteColor::secondaryLabel, PaletteColor::baseBackground},
      {PaletteColor::systemRed, PaletteColor::baseBackground},
      {PaletteColor::systemGreen, PaletteColor::baseBackground},
      {PaletteColor::textColor, PaletteColor::cardBackground},
      {PaletteColor::textColor, PaletteColor::controlBackground},
      {PaletteColor::textColor, PaletteColor::inputWindow},
  };
  for (const Appearance appearance : kAppearances) {
    for (const Pair& pair : pairs) {
      EXPECT_GE(contrast(Palette::color(pair.text, appearance),
                         Palette::color(pair.background, appearance)),
                4.5)
          << name(pair.text).toStdString() << " on " << name(pair.background).toStdString() << ", "
          << nameOf(appearance);
    }
    // White labels on the accent colour (the sign-up, allow and grant buttons), and green
    // text on its own 10 % tint over the window (the permissions window's all-granted note).
    EXPECT_GE(contrast(Qt::white, Palette::color(PaletteColor::accentColor, appearance)), 4.5)
        << nameOf(appearance);
    const QColor green = Palette::color(PaletteColor::systemGreen, appearance);
    const QColor window = Palette::color(PaletteColor::appBackgroundColor, appearance);
    const QColor tint = QColor::fromRgbF(window.redF() * 0.9 + green.redF() * 0.1,
                                         window.greenF() * 0.9 + green.greenF() * 0.1,
                                         window.blueF() * 0.9 + green.blueF() * 0.1);
    EXPECT_GE(contrast(green, tint), 4.5) << nameOf(appearance);
  }
}

// The appearances differ where it matters: dark backgrounds are darker than light ones.
TEST(Palette, DarkBackgroundsAreDark) {
  for (const PaletteColor background :
       {PaletteColor::baseBackground, PaletteColor::cardBackground, PaletteColor::popoverBackground,
        PaletteColor::appBackgroundColor, PaletteColor::controlBackground}) {
    EXPECT_LT(luminance(Palette::color(background, Appearance::dark)), 0.05)
        << name(background).toStdString();
    EXPECT_GT(luminance(Palette::color(background, Appearance::light)), 0.8)
        << name(background).toStdString();
  }
}

}  // namespace
}  // namespace velto::ui
