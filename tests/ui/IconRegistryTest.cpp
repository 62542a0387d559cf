#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "TestSupport.h"
#include "ui/IconRegistry.h"
#include "ui/Palette.h"
#include "ui/TextStyles.h"

namespace velto::ui {
namespace {

int visiblePixels(const QImage& image) {
  int count = 0;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    for (int x = 0; x < argb.width(); ++x) {
      if (qAlpha(argb.pixel(x, y)) > 0) ++count;
    }
  }
  return count;
}

// Every name draws something, neither nothing nor a filled block, through the icon and as a
// tinted pixmap in exactly the tint.
TEST(IconRegistry, EveryNameDrawsAGlyph) {
  const QSize size(24, 24);
  const QColor tint(200, 30, 60);
  for (const char* symbol : IconRegistry::kNames) {
    const QString name = QString::fromLatin1(symbol);
    SCOPED_TRACE(symbol);
    const QIcon icon = IconRegistry::icon(name);
    ASSERT_FALSE(icon.isNull());
    const int drawn = visiblePixels(icon.pixmap(size).toImage());
    EXPECT_GT(drawn, 20);
    EXPECT_LT(drawn, size.width() * size.height());

    const QImage tinted = IconRegistry::pixmap(name, size, tint).toImage();
    ASSERT_EQ(tinted.size(), size);
    int solid = 0;
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        const QColor pixel = tinted.pixelColor(x, y);
        if (pixel.alpha() < 128) continue;
        ++solid;
        ASSERT_LE(std::abs(pixel.red() - tint.red()) + std::abs(pixel.green() - tint.green()) +
                      std::abs(pixel.blue() - tint.blue()),
                  6)
            << x << "," << y;
      }
    }
    EXPECT_GT(solid, 10);
  }
}

TEST(IconRegistry, UnknownNameHasNoIcon) {
  EXPECT_FALSE(IconRegistry::contains(QStringLiteral("no.such.symbol")));
  EXPECT_TRUE(IconRegistry::icon(QStringLiteral("no.such.symbol")).isNull());
  EXPECT_TRUE(IconRegistry::pixmap(QStringLiteral("no.such.symbol"), {24, 24}, Qt::black).isNull());
}

// Different names are different drawings (a copied glyph would slip through the checks above).
TEST(IconRegistry, GlyphsAreDistinct) {
  QList<QImage> seen;
  for (const char* symbol : IconRegistry::kNames) {
    const QImage image =
        IconRegistry::pixmap(QString::fromLatin1(symbol), {32, 32}, Qt::black).toImage();
    for (qsizetype i = 0; i < seen.size(); ++i) {
      EXPECT_NE(image, seen[i]) << symbol << " looks like " << IconRegistry::kNames[i];
    }
    seen.append(image);
  }
}

// A contact sheet of every glyph with its name, light and dark, for a person to look at.
TEST(IconRegistry, ContactSheet) {
  constexpr int kColumns = 6;
  constexpr int kCell = 96;
  constexpr int kCellWidth = 136;
  constexpr int kIcon = 32;
  const int rows = (int(IconRegistry::kNames.size()) + kColumns - 1) / kColumns;
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    QImage sheet(kColumns * kCellWidth, rows * kCell, QImage::Format_ARGB32);
    sheet.fill(Palette::color(PaletteColor::cardBackground, appearance));
    QPainter painter(&sheet);
    painter.setFont(fontOfSize(10));
    painter.setPen(Palette::color(PaletteColor::mutedForeground, appearance));
    for (int i = 0; i < int(IconRegistry::kNames.size()); ++i) {
      const QRect cell((i % kColumns) * kCellWidth, (i / kColumns) * kCell, kCellWidth, kCell);
      const QString name = QString::fromLatin1(IconRegistry::kNames[i]);
      painter.drawPixmap(
          cell.center().x() - kIcon / 2, cell.top() + 18,
          IconRegistry::pixmap(name, {kIcon, kIcon},
                               Palette::color(PaletteColor::iconForeground, appearance)));
      painter.drawText(cell.adjusted(2, 0, -2, -12), Qt::AlignHCenter | Qt::AlignBottom, name);
    }
    painter.end();
    const QString file =
        QStringLiteral("icons-%1.png").arg(appearance == Appearance::dark ? "dark" : "light");
    EXPECT_TRUE(sheet.save(test::artifactPath(file)));
  }
}

}  // namespace
}  // namespace velto::ui
