/*
 * Checks the icon registry's drawings. Each listed name must render a glyph, both as an icon and
 * as a pixmap in exactly the tint. An unknown name must give null results, and no two names may
 * render the same pixels. A contact sheet per appearance is saved, with each glyph checked to sit
 * in its box in the icon colour with clear space around it.
 */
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
  // Converted first so qAlpha reads a real alpha channel whatever format the pixmap came in; any
  // alpha above zero counts, faint edge pixels included.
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
    // More than 20 of the 576 pixels and fewer than all of them: neither blank nor a filled
    // square.
    EXPECT_GT(drawn, 20);
    EXPECT_LT(drawn, size.width() * size.height());

    const QImage tinted = IconRegistry::pixmap(name, size, tint).toImage();
    ASSERT_EQ(tinted.size(), size);
    int solid = 0;
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        const QColor pixel = tinted.pixelColor(x, y);
        // Pixels under half opacity are soft edges whose colour may be blended. Only the solid
        // ones must match the tint, within a summed channel difference of 6.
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
    // Every glyph is drawn in one colour at one size, so two images are equal only when their
    // shapes match. `seen` grows in step with kNames, so index i names the earlier glyph.
    const QImage image =
        IconRegistry::pixmap(QString::fromLatin1(symbol), {32, 32}, Qt::black).toImage();
    for (qsizetype i = 0; i < seen.size(); ++i) {
      EXPECT_NE(image, seen[i]) << symbol << " looks like " << IconRegistry::kNames[i];
    }
    seen.append(image);
  }
}

// Pixels of the rectangle that differ from the background, and the most distinct of them.
struct Ink {
  int pixels = 0;
  QColor strongest;
};
// Distance is the sum of the red, green and blue differences, with alpha left out. The strongest
// is the first pixel, in row order, at the largest distance.
Ink inkIn(const QImage& image, const QRect& rect, const QColor& background) {
  Ink ink;
  int farthest = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const int distance = std::abs(c.red() - background.red()) +
                           std::abs(c.green() - background.green()) +
                           std::abs(c.blue() - background.blue());
      if (distance == 0) continue;
      ++ink.pixels;
      if (distance > farthest) farthest = distance, ink.strongest = c;
    }
  }
  return ink;
}

// A contact sheet of every glyph with its name, light and dark, for a person to look at: each
// glyph inside its box in that appearance's icon colour, its name under it.
TEST(IconRegistry, ContactSheet) {
  constexpr int kColumns = 6;
  constexpr int kCell = 96;
  constexpr int kCellWidth = 136;
  constexpr int kIcon = 32;
  constexpr int kIconTop = 18;
  // Rows round up: 13 names over 6 columns give (13 + 5) / 6 = 3.
  const int rows = (int(IconRegistry::kNames.size()) + kColumns - 1) / kColumns;
  for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
    const QColor background = Palette::color(PaletteColor::cardBackground, appearance);
    const QColor iconColor = Palette::color(PaletteColor::iconForeground, appearance);
    QImage sheet(kColumns * kCellWidth, rows * kCell, QImage::Format_ARGB32);
    sheet.fill(background);
    QPainter painter(&sheet);
    painter.setFont(fontOfSize(10));
    painter.setPen(Palette::color(PaletteColor::mutedForeground, appearance));
    QList<QRect> boxes;
    for (int i = 0; i < int(IconRegistry::kNames.size()); ++i) {
      // Index i goes to column i % 6 and row i / 6, so i = 7 lands at x 136, y 96.
      const QRect cell((i % kColumns) * kCellWidth, (i / kColumns) * kCell, kCellWidth, kCell);
      const QString name = QString::fromLatin1(IconRegistry::kNames[i]);
      // The 32 px box is centred across the cell and starts 18 px below its top. For the first
      // cell the centre x is 67, so the box starts at 51.
      boxes.append(QRect(cell.center().x() - kIcon / 2, cell.top() + kIconTop, kIcon, kIcon));
      painter.drawPixmap(boxes.last().topLeft(),
                         IconRegistry::pixmap(name, {kIcon, kIcon}, iconColor));
      painter.drawText(cell.adjusted(2, 0, -2, -12), Qt::AlignHCenter | Qt::AlignBottom, name);
    }
    painter.end();
    const QString file =
        QStringLiteral("icons-%1.png").arg(appearance == Appearance::dark ? "dark" : "light");
    EXPECT_TRUE(sheet.save(test::artifactPath(file)));

    for (int i = 0; i < int(IconRegistry::kNames.size()); ++i) {
      SCOPED_TRACE(IconRegistry::kNames[i]);
      const QRect box = boxes[i];
      const Ink glyph = inkIn(sheet, box, background);
      // More than 1024 / 20 = 51 pixels must differ from the ground.
      EXPECT_GT(glyph.pixels, kIcon * kIcon / 20);
      EXPECT_EQ(glyph.strongest, iconColor) << "solid somewhere, in the icon colour";
      // Nothing of the glyph above it or beside it, nor between it and its name.
      const QRect around(box.left() - kIconTop, box.top() - kIconTop, kIcon + 2 * kIconTop,
                         kIcon + kIconTop + 8);
      for (const QRect& band : {QRect(around.topLeft(), QPoint(around.right(), box.top() - 1)),
                                QRect(around.left(), box.top(), kIconTop, kIcon + 8),
                                QRect(box.right() + 1, box.top(), kIconTop, kIcon + 8),
                                QRect(box.left(), box.bottom() + 1, kIcon, 8)}) {
        EXPECT_EQ(inkIn(sheet, band, background).pixels, 0);
      }
    }
  }
}

}  // namespace
}  // namespace velto::ui
