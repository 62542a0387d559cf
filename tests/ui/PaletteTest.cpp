#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "Contrast.h"
#include "TestSupport.h"
#include "ui/Palette.h"
#include "ui/TextPair.h"

namespace velto::ui {
namespace {

constexpr Appearance kAppearances[] = {Appearance::light, Appearance::dark};

const char* nameOf(Appearance appearance) {
  return appearance == Appearance::dark ? "dark" : "light";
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

// Every text the views draw is readable on every ground they draw it on, in both appearances
// (WCAG AA, 4.5:1): the ground's layers laid over each other, the text over them.
TEST(Palette, TextIsReadableOnItsBackground) {
  for (const Appearance appearance : kAppearances) {
    for (const TextPair& pair : TextPair::all()) {
      ASSERT_FALSE(pair.ground.isEmpty()) << pair.where;
      QColor ground = pair.ground.first().value(appearance);
      EXPECT_EQ(ground.alpha(), 255) << pair.where << ": the ground's first layer is opaque";
      for (qsizetype layer = 1; layer < pair.ground.size(); ++layer)
        ground = test::over(pair.ground[layer].value(appearance), ground);
      const QColor text = test::over(pair.text.value(appearance), ground);
      EXPECT_GE(test::contrast(text, ground), 4.5)
          << pair.where << ": " << text.name().toStdString() << " on "
          << ground.name().toStdString() << ", " << nameOf(appearance);
    }
  }
}

// The appearances differ where it matters: dark backgrounds are darker than light ones.
TEST(Palette, DarkBackgroundsAreDark) {
  for (const PaletteColor background :
       {PaletteColor::baseBackground, PaletteColor::cardBackground, PaletteColor::popoverBackground,
        PaletteColor::appBackgroundColor, PaletteColor::controlBackground}) {
    EXPECT_LT(test::luminance(Palette::color(background, Appearance::dark)), 0.05)
        << name(background).toStdString();
    EXPECT_GT(test::luminance(Palette::color(background, Appearance::light)), 0.8)
        << name(background).toStdString();
  }
}

}  // namespace
}  // namespace velto::ui
