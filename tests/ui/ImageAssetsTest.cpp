#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>

#include "Artifacts.h"
#include "ui/ImageAssets.h"
#include "ui/Palette.h"
#include "ui/TextStyles.h"

namespace velto::ui {
namespace {

constexpr Appearance kAppearances[] = {Appearance::light, Appearance::dark};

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

int opaquePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      count += qAlpha(image.pixel(x, y)) > 200 ? 1 : 0;
  }
  return count;
}

// Every picture the shell names is compiled in and draws in both appearances; an unknown name
// draws nothing.
TEST(ImageAssets, EveryNameDrawsInBothAppearances) {
  for (const char* name : ImageAssets::kNames) {
    SCOPED_TRACE(name);
    const QSize natural = ImageAssets::naturalSize(QString::fromLatin1(name));
    ASSERT_FALSE(natural.isEmpty());
    for (const Appearance appearance : kAppearances) {
      const QImage image =
          ImageAssets::pixmap(QString::fromLatin1(name), natural, appearance).toImage();
      ASSERT_EQ(image.size(), natural);
      EXPECT_GT(opaquePixels(image.convertToFormat(QImage::Format_ARGB32)),
                natural.width() * natural.height() / 5);
    }
    EXPECT_FALSE(ImageAssets::icon(QString::fromLatin1(name)).isNull());
  }
  const QString unknown = QStringLiteral("NoSuchPicture");
  EXPECT_FALSE(ImageAssets::contains(unknown));
  EXPECT_TRUE(ImageAssets::naturalSize(unknown).isEmpty());
  EXPECT_TRUE(ImageAssets::pixmap(unknown, {20, 20}, Appearance::light).isNull());
  EXPECT_TRUE(ImageAssets::icon(unknown).isNull());
}

// The pictures that text is set on, or that hold text themselves, change with the appearance.
TEST(ImageAssets, BackgroundAndWordmarkHaveADarkVariant) {
  for (const char* name : {"OnboardingWindowBackground", "LogoHorizontalTickBig"}) {
    const QSize natural = ImageAssets::naturalSize(QString::fromLatin1(name));
    EXPECT_NE(ImageAssets::pixmap(QString::fromLatin1(name), natural, Appearance::light).toImage(),
              ImageAssets::pixmap(QString::fromLatin1(name), natural, Appearance::dark).toImage())
        << name;
  }
}

TEST(ImageAssets, PlacesPicturesByContentMode) {
  const QRectF bounds(10, 10, 260, 580);
  const QSizeF natural(390, 640);
  using Mode = ImageAssets::ContentMode;
  const QRectF fill = ImageAssets::placed(natural, bounds, Mode::fill);
  EXPECT_DOUBLE_EQ(fill.height(), 580);
  EXPECT_DOUBLE_EQ(fill.width(), 390 * 580 / 640.0);
  EXPECT_EQ(fill.center(), bounds.center());
  const QRectF fit = ImageAssets::placed(natural, bounds, Mode::fit);
  EXPECT_DOUBLE_EQ(fit.width(), 260);
  EXPECT_LE(fit.height(), bounds.height());
  EXPECT_EQ(fit.center(), bounds.center());
  EXPECT_EQ(ImageAssets::placed(natural, bounds, Mode::natural).size(), natural);
  EXPECT_EQ(ImageAssets::placed(natural, bounds, Mode::natural).center(), bounds.center());
}

// The menu-bar icon stands out on a light and on a dark panel at the sizes panels use: a good
// share of its pixels contrasts with either panel at 3:1.
TEST(ImageAssets, MenuBarIconIsLegibleOnLightAndDarkPanels) {
  for (const int side : {16, 22, 24}) {
    for (const QColor panel : {QColor(0xF2, 0xF2, 0xF2), QColor(0x1E, 0x1E, 0x1E)}) {
      SCOPED_TRACE(side);
      SCOPED_TRACE(panel.name().toStdString());
      QImage image(side, side, QImage::Format_ARGB32);
      image.fill(panel);
      QPainter painter(&image);
      ImageAssets::paint(painter, QStringLiteral("VeltoMenuBar"), QRectF(0, 0, side, side),
                         Appearance::light);
      painter.end();
      int distinct = 0;
      for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
          distinct += contrast(image.pixelColor(x, y), panel) >= 3.0 ? 1 : 0;
        }
      }
      EXPECT_GT(distinct, side * side / 2);
    }
  }
}

// Pixels of the rectangle that differ from the background.
int inkIn(const QImage& image, const QRect& rect, const QColor& background) {
  int count = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x)
      count += image.pixelColor(x, y) != background ? 1 : 0;
  }
  return count;
}

// Every picture with its name, light and dark, for a person to look at: each drawn inside its
// frame with its name under it.
TEST(ImageAssets, ContactSheet) {
  constexpr int kCell = 180;
  constexpr int kMargin = 10;
  for (const Appearance appearance : kAppearances) {
    const QColor background = Palette::color(PaletteColor::appBackgroundColor, appearance);
    QImage sheet(kCell * int(ImageAssets::kNames.size()), kCell + 30, QImage::Format_ARGB32);
    sheet.fill(background);
    QPainter painter(&sheet);
    painter.setFont(font(TextStyle::caption));
    painter.setPen(Palette::color(PaletteColor::primaryLabel, appearance));
    for (int i = 0; i < int(ImageAssets::kNames.size()); ++i) {
      const QString name = QString::fromLatin1(ImageAssets::kNames[i]);
      ImageAssets::paint(
          painter, name,
          QRectF(i * kCell + kMargin, kMargin, kCell - 2 * kMargin, kCell - 2 * kMargin),
          appearance);
      painter.drawText(QRect(i * kCell, kCell, kCell, 24), Qt::AlignCenter, name);
    }
    // The menu-bar icon at its real sizes, on a light and a dark panel.
    int x = 10;
    for (const QColor panel : {QColor(0xF2, 0xF2, 0xF2), QColor(0x1E, 0x1E, 0x1E)}) {
      painter.fillRect(x - 4, kCell - 34, 56, 30, panel);
      ImageAssets::paint(painter, QStringLiteral("VeltoMenuBar"), QRectF(x, kCell - 30, 16, 16),
                         appearance);
      ImageAssets::paint(painter, QStringLiteral("VeltoMenuBar"),
                         QRectF(x + 22, kCell - 30, 24, 24), appearance);
      x += 64;
    }
    painter.end();
    EXPECT_TRUE(test::saveArtifact(sheet, appearance == Appearance::dark
                                              ? QStringLiteral("images-dark")
                                              : QStringLiteral("images-light")));

    for (int i = 0; i < int(ImageAssets::kNames.size()); ++i) {
      SCOPED_TRACE(ImageAssets::kNames[i]);
      const QRect cell(i * kCell, 0, kCell, kCell);
      const QRect frame = cell.adjusted(kMargin, kMargin, -kMargin, -kMargin);
      const QSize natural = ImageAssets::naturalSize(QString::fromLatin1(ImageAssets::kNames[i]));
      const QSize placed = natural.scaled(frame.size(), Qt::KeepAspectRatio);
      EXPECT_GT(inkIn(sheet, frame, background), placed.width() * placed.height() / 5);
      EXPECT_GT(inkIn(sheet, QRect(cell.left(), kCell, kCell, 24), background), 0) << "its name";
      // A background is drawn to fill its window, cut at the window's edges: its drawing may run
      // past the frame. The others stay inside it. The panels sit below the first cell's frame.
      if (QByteArrayView(ImageAssets::kNames[i]) == "OnboardingWindowBackground") continue;
      EXPECT_EQ(inkIn(sheet, QRect(cell.left(), 0, kCell, kMargin), background), 0);
      EXPECT_EQ(inkIn(sheet, QRect(cell.left(), kMargin, kMargin, kCell / 2), background), 0);
      EXPECT_EQ(inkIn(sheet, QRect(frame.right() + 1, kMargin, kMargin, kCell / 2), background), 0);
    }
  }
}

}  // namespace
}  // namespace velto::ui
